// The BBS's seconds count: seconds since 1 January 1970 local time on a
// calendar of 366-day years with a 29-day February, minus 1,454,900.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace support {

// The count for a given local date and time (pure; wraps modulo 2^32).
int32_t SecondsCount(const platform::LocalDate& date, const platform::LocalTime& time);

// The count for now: the date is read first, then the time.
int32_t ClockSeconds();

}  // namespace support
