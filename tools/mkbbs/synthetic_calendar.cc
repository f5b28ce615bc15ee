// Calendar helpers of the synthetic BBS: dates counted back from "now".
#include <cstdio>

#include "tools/mkbbs/synthetic_parts.h"

namespace mkbbs::synthetic {

namespace {

// Days since 1970-01-01 of a Gregorian date, and back (the well-known
// era-based conversion; exact for every year of interest here).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years run from March here, so a leap day falls last and month offsets hold for every year.
  // 1970-01-01 becomes year 1969 with doy 306, and the sum comes out as 0.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first: -1 gives era -1 and yoe
  // 399, keeping yoe within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

platform::LocalDate CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters only for the final day
  // of an era: 146096 yields 399, where without it the result would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

std::string TwoDigits(int value) {
  char text[3];
  // The double modulo keeps negative values within 0 to 99 too, so the text always fits its three
  // bytes: 1994 gives "94", -5 gives "95".
  std::snprintf(text, sizeof text, "%02d", ((value % 100) + 100) % 100);
  return text;
}

}  // namespace

// One mixing step turns neighbouring part numbers into scattered starting states; the
// multiplication may wrap, which is well defined for unsigned values.
Random StreamFor(uint64_t seed, uint64_t part) {
  Random mixer{seed * 0x100000001B3ull + part};
  return Random{mixer.Next()};
}

// Going through a day number settles month ends and leap years: one day before 2000-03-01 is day
// 11016, 2000-02-29.
platform::LocalDate DaysBefore(const platform::LocalDate& date, int64_t days) {
  return CivilFromDays(DaysFromCivil(date.year, date.month, date.day) - days);
}

CallMoment MomentBefore(const platform::LocalDate& now, int64_t days, Random& random) {
  // Evenings and nights are when a BBS is busiest.
  const int hour = random.Percent(70) ? static_cast<int>(random.Between(18, 23))
                                      : static_cast<int>(random.Between(0, 17));
  platform::LocalTime time{hour, static_cast<int>(random.Below(60)),
                           static_cast<int>(random.Below(60)), 0};
  return {DaysBefore(now, days), time};
}

std::string LastOnText(const platform::LocalDate& date) {
  return TwoDigits(date.month) + TwoDigits(date.day) + TwoDigits(date.year);
}

std::string HeaderDate(const platform::LocalDate& date) {
  return TwoDigits(date.month) + "-" + TwoDigits(date.day) + "-" + TwoDigits(date.year);
}

}  // namespace mkbbs::synthetic
