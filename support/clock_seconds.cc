#include "support/clock_seconds.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace support {

namespace {

// February always counts 29 days, so the twelve months add up to 366.
constexpr std::array<uint8_t, 12> kMonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr int kFirstCountedYear = 1970;
constexpr uint32_t kSecondsPerYear = 31'622'400;  // 366 days, for every year alike
constexpr uint32_t kSecondsPerDay = 86'400;
constexpr uint32_t kFinalOffset = 1'454'900;
constexpr int kHundredthsThreshold = 50;

// Every term is formed modulo 2^32, so a date past late 2037 wraps instead of
// overflowing; the final 32 bits are read as signed.
uint32_t Wrapped(int value) { return static_cast<uint32_t>(value); }

uint32_t YearTerm(int year) {
  if (year <= kFirstCountedYear) return 0;
  return Wrapped(year - kFirstCountedYear) * kSecondsPerYear;
}

uint32_t MonthTerm(int month) {
  uint32_t days = 0;
  for (int k = 1; k < month && k <= static_cast<int>(kMonthDays.size()); ++k) {
    days += kMonthDays[static_cast<size_t>(k - 1)];
  }
  return days * kSecondsPerDay;
}

uint32_t DayTerm(int day) { return day > 1 ? Wrapped(day - 1) * kSecondsPerDay : 0; }

// Seconds of the day, plus one when the current second is more than half over
// (exactly 50 hundredths add nothing).
uint32_t TimeTerm(const platform::LocalTime& time) {
  uint32_t seconds =
      Wrapped(time.hour) * 3'600u + Wrapped(time.minute) * 60u + Wrapped(time.second);
  if (time.hundredths > kHundredthsThreshold) ++seconds;
  return seconds;
}

}  // namespace

int32_t SecondsCount(const platform::LocalDate& date, const platform::LocalTime& time) {
  uint32_t sum = YearTerm(date.year) + MonthTerm(date.month) + DayTerm(date.day) + TimeTerm(time);
  return static_cast<int32_t>(sum - kFinalOffset);
}

int32_t ClockSeconds() {
  const platform::LocalDate date = platform::ReadLocalDate();
  const platform::LocalTime time = platform::ReadLocalTime();
  return SecondsCount(date, time);
}

}  // namespace support
