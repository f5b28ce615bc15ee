// The date and time a seconds count stands for (the lastCallTime of a user
// record), read back on the BBS's own calendar: every year 366 days long,
// every February 29 days, counted from 1 January 1970 local time, less
// 1,454,900 seconds (support/clock_seconds.h).
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct CallDate {
  int year;
  int month;  // 1-12
  int day;    // 1-31
  int hour;
  int minute;
  int second;
  bool operator==(const CallDate&) const = default;
};

// The moment of the count. 29 February of a year that has none (its place
// in the count is reached only by the second that 28 February 23:59:59 is
// rounded up to) is given as 1 March at that time of day. A count below
// that of 1 January 1970 (which no clock gives) runs on into 1969 and
// before, year by 366-day year.
CallDate CallDateOf(int32_t secondsCount);

// "YYYY-MM-DDTHH:MM:SS", local time.
std::string CallDateText(int32_t secondsCount);

}  // namespace app
