/*
 * Turns a date, a number of days or a run's name into the one text form of a start time. IsDigits
 * checks the shape before Number reads the digits, and IsDate checks the calendar before a date
 * taken from text is formatted. A number of days goes through DaysOf and DateOf instead, so month
 * ends and leap days need no special case.
 */
#include "app/run_age.h"

#include <cstdint>

namespace app {

namespace {

// Testing the length first keeps the indexing in range for short text. A count of 0 passes, so
// callers must rule out an empty stretch themselves.
bool IsDigits(const std::string& text, size_t from, size_t count) {
  if (from + count > text.size()) return false;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Expects a stretch that IsDigits has accepted. The callers pass at most six digits, so the int
// cannot overflow.
int Number(const std::string& text, size_t from, size_t count) {
  int value = 0;
  for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The month is tested before DaysInMonth uses it as an index.
bool IsDate(int year, int month, int day) {
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (the civil-days algorithm of H. Hinnant).
int64_t DaysOf(int year, int month, int day) {
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yearOfEra = y - era * 400;
  // Years here start in March, which puts the leap day last: 2027-03-01 has dayOfYear 0, dayOfEra
  // 9861 and era 5, giving day 20878.
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

platform::LocalDate DateOf(int64_t days) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  // Leap days are taken out before dividing by 365. Thirty days before 2027-03-01, dayOfEra is
  // 9831: (9831 - 6) / 365 is 26, and dayOfYear 335 then gives January 30 of 2027.
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

std::string Digits(int value, size_t width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < width ? width - text.size() : 0, '0') + text;
}

}  // namespace

std::string StartTimeText(const platform::LocalDate& date, const platform::LocalTime& time) {
  return Digits(date.year, 4) + "-" + Digits(date.month, 2) + "-" + Digits(date.day, 2) + " " +
         Digits(time.hour, 2) + ":" + Digits(time.minute, 2) + ":" + Digits(time.second, 2);
}

std::optional<std::string> ForgetLimit(const std::string& value, const platform::LocalDate& today,
                                       const platform::LocalTime& now) {
  if (value.size() == 10 && IsDigits(value, 0, 4) && value[4] == '-' && IsDigits(value, 5, 2) &&
      value[7] == '-' && IsDigits(value, 8, 2)) {
    int year = Number(value, 0, 4);
    int month = Number(value, 5, 2);
    int day = Number(value, 8, 2);
    if (!IsDate(year, month, day)) return std::nullopt;
    return StartTimeText({year, month, day}, {0, 0, 0, 0});
  }
  // A number of days: up to a thousand years back.
  if (value.empty() || value.size() > 6 || !IsDigits(value, 0, value.size())) return std::nullopt;
  int days = Number(value, 0, value.size());
  if (days > 366000) return std::nullopt;
  // Only the date moves back; the time of day is kept, so "0" gives the present moment.
  platform::LocalDate then = DateOf(DaysOf(today.year, today.month, today.day) - days);
  return StartTimeText(then, now);
}

std::string StartTimeOfRunName(const std::string& id) {
  if (id.size() < 15 || !IsDigits(id, 0, 8) || id[8] != '-' || !IsDigits(id, 9, 6)) return "";
  // IsDigits accepts an empty stretch, so a name ending in its second hyphen, 16 characters long,
  // is turned down by its size.
  if (id.size() > 15 && (id.size() == 16 || id[15] != '-' || !IsDigits(id, 16, id.size() - 16))) {
    return "";
  }
  int year = Number(id, 0, 4);
  int month = Number(id, 4, 2);
  int day = Number(id, 6, 2);
  int hour = Number(id, 9, 2);
  int minute = Number(id, 11, 2);
  int second = Number(id, 13, 2);
  if (!IsDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return "";
  return StartTimeText({year, month, day}, {hour, minute, second, 0});
}

}  // namespace app
