// The local date and time, as the host's clock gives them (TZ applies).
#pragma once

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

}  // namespace platform
