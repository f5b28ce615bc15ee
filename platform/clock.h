// The host's local date and time (TZ applies).
#pragma once

#include <functional>

namespace platform {

struct LocalDate {
  int year;   // calendar year, such as 1995
  int month;  // 1 to 12
  int day;    // 1 to 31
};

struct LocalTime {
  int hour;        // 0 to 23
  int minute;      // 0 to 59
  int second;      // 0 to 59
  int hundredths;  // 0 to 99, of the current second
};

LocalDate ReadLocalDate();
LocalTime ReadLocalTime();

// For tests: replaces the host clock (an empty function restores it).
void SetClockForTesting(std::function<LocalDate()> date, std::function<LocalTime()> time);

}  // namespace platform
