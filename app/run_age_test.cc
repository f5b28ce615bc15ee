/*
 * Checks both ways of giving a limit and the reading of run names against fixed texts, with a
 * fixed today and now so that the results do not depend on the clock.
 */
#include "app/run_age.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// The day after a 28-day February, so that going back a single day already crosses a month end.
const platform::LocalDate kToday{2027, 3, 1};
const platform::LocalTime kNow{14, 5, 9, 50};

TEST(RunAgeTest, ADateIsItsMidnightAndDaysCountBackFromNow) {
  struct Case {
    const char* value;
    const char* limit;  // nullptr: no limit
  };
  const Case cases[] = {
      {"2026-11-24", "2026-11-24 00:00:00"},
      {"2024-02-29", "2024-02-29 00:00:00"},
      {"0", "2027-03-01 14:05:09"},
      {"1", "2027-02-28 14:05:09"},
      {"30", "2027-01-30 14:05:09"},
      {"365", "2026-03-01 14:05:09"},
      {"1461", "2023-03-01 14:05:09"},  // a leap day between
      {"2026-02-29", nullptr},
      {"2026-13-01", nullptr},
      {"2026-1-01", nullptr},
      {"-3", nullptr},
      {"", nullptr},
      {"30d", nullptr},
      {"9999999", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> limit = ForgetLimit(c.value, kToday, kNow);
    if (c.limit == nullptr) {
      // The streamed message is evaluated only when the expectation fails, that is when limit
      // holds a value, so *limit is never read while empty.
      EXPECT_FALSE(limit) << c.value << " gave " << *limit;
    } else {
      EXPECT_EQ(limit, std::optional<std::string>(c.limit)) << c.value;
    }
  }
}

TEST(RunAgeTest, ARunsNameStandsForItsStartTime) {
  EXPECT_EQ(StartTimeOfRunName("20261224-090710"), "2026-12-24 09:07:10");
  EXPECT_EQ(StartTimeOfRunName("20261224-090710-12"), "2026-12-24 09:07:10");
  // The right shape is not enough: month 13 and hour 25 are refused too.
  for (const char* other : {"", "run", "20261224", "20261324-090710", "20261224-250710",
                            "20261224-090710x", "20261224-090710-"}) {
    EXPECT_EQ(StartTimeOfRunName(other), "") << other;
  }
}

}  // namespace
}  // namespace app
