// Pieces of the synthetic BBS generator (see synthetic_bbs.h), one file each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tools/mkbbs/synthetic_bbs.h"

namespace mkbbs::synthetic {

// A small, fully specified random source (splitmix64), so the same seed gives
// the same bytes with every compiler and standard library.
struct Random {
  uint64_t state;

  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to bound-1 (bound > 0).
  int64_t Below(int64_t bound) {
    return static_cast<int64_t>(Next() % static_cast<uint64_t>(bound));
  }
  // low to high inclusive.
  int64_t Between(int64_t low, int64_t high) { return low + Below(high - low + 1); }
  bool Percent(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int64_t>(items.size())))];
  }
};

// Each part draws from its own stream, so that changing one count (say the
// number of messages) leaves the other files as they were.
Random StreamFor(uint64_t seed, uint64_t part);

// A moment of a call: a calendar date and a time of day.
struct CallMoment {
  platform::LocalDate date;
  platform::LocalTime time;
};

// The date `days` days before `date` (Gregorian calendar).
platform::LocalDate DaysBefore(const platform::LocalDate& date, int64_t days);
// A random moment `days` days before now, at a random time of day.
CallMoment MomentBefore(const platform::LocalDate& now, int64_t days, Random& random);
// The date as the BBS stores its LastOn text: MMDDYY.
std::string LastOnText(const platform::LocalDate& date);
// The date as a message header shows it: MM-DD-YY.
std::string HeaderDate(const platform::LocalDate& date);

// A believable handle, made from name parts; a real name; a home town.
std::string MakeHandle(Random& random);
std::string MakeRealName(Random& random);
std::string MakePlace(Random& random);

void MakeUsers(const SyntheticBbsOptions& options, SyntheticBbs& bbs);
void MakeMail(const SyntheticBbsOptions& options, SyntheticBbs& bbs);
void MakeVotes(const SyntheticBbsOptions& options, SyntheticBbs& bbs);
void MakeUserIndex(SyntheticBbs& bbs);
void MakeSystemPaths(SyntheticBbs& bbs);
void FlagUsers(int32_t count, SyntheticBbs& bbs);

}  // namespace mkbbs::synthetic
