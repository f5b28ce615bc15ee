// Test entry to the clock.
#pragma once

#include <functional>

#include "platform/clock.h"

namespace platform {

// Replaces the host clock (empty functions restore it).
void SetClockForTesting(std::function<LocalDate()> date, std::function<LocalTime()> time);

}  // namespace platform
