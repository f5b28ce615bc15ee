/*
 * Gives the date and the time from a test function where one is set, else from the host; each is
 * chosen by itself, so one alone can be replaced.
 */
#include "platform/clock.h"

#include "platform/clock_testing.h"
#include "platform/host.h"

namespace platform {

namespace {
std::function<LocalDate()> testDate;
std::function<LocalTime()> testTime;
}  // namespace

LocalDate ReadLocalDate() { return testDate ? testDate() : ReadHostDate(); }

LocalTime ReadLocalTime() { return testTime ? testTime() : ReadHostTime(); }

void SetClockForTesting(std::function<LocalDate()> date, std::function<LocalTime()> time) {
  testDate = std::move(date);
  testTime = std::move(time);
}

}  // namespace platform
