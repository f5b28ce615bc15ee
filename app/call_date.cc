/*
 * Turns a seconds count into a date by dividing out 366-day years, then whole days, then walking a
 * month table whose February has 29 days. The text form prints that same result, so the two agree.
 */
#include "app/call_date.h"

#include <array>
#include <cstdio>

namespace app {

namespace {

constexpr int64_t kOffset = 1454900;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerYear = 366 * kSecondsPerDay;
constexpr std::array<int, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Rounded down, for negative counts too.
int64_t FloorDivide(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

}  // namespace

CallDate CallDateOf(int32_t secondsCount) {
  // Widened before the addition, as a count of 2147483647 plus the offset would overflow 32 bits.
  int64_t since1970 = int64_t{secondsCount} + kOffset;
  int64_t years = FloorDivide(since1970, kSecondsPerYear);
  int64_t inYear = since1970 - years * kSecondsPerYear;
  int dayOfYear = static_cast<int>(inYear / kSecondsPerDay);
  int inDay = static_cast<int>(inYear % kSecondsPerDay);
  CallDate date{static_cast<int>(1970 + years), 1, 1, inDay / 3600, inDay / 60 % 60, inDay % 60};
  // dayOfYear is 0 to 365 and the table sums to 366, so the walk ends by December. Day 59 less
  // January's 31 leaves 28, which is 29 February.
  while (dayOfYear >= kMonthDays[date.month - 1]) {
    dayOfYear -= kMonthDays[date.month - 1];
    ++date.month;
  }
  date.day = dayOfYear + 1;
  if (date.month == 2 && date.day == 29 && !IsLeapYear(date.year)) {
    date.month = 3;
    date.day = 1;
  }
  return date;
}

std::string CallDateText(int32_t secondsCount) {
  CallDate date = CallDateOf(secondsCount);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day,
                date.hour, date.minute, date.second);
  return text;
}

}  // namespace app
