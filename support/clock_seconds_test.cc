/*
 * Checks the seconds count on worked dates and times, then the live reading on a fake clock. The
 * table passes dates and times straight to SecondsCount, so it can reach years before 1970, the
 * crossing of zero and the wrap without setting a clock. The fixture's test installs its own
 * readers and looks at both the counts and the order of the reads.
 */
#include "support/clock_seconds.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock_testing.h"

namespace support {
namespace {

using platform::LocalDate;
using platform::LocalTime;

struct CountCase {
  LocalDate date;
  LocalTime time;
  int32_t count;
};

TEST(SecondsCountTest, CountsOnACalendarOf366DayYears) {
  // The offset of 1,454,900 seconds is 16 days, 20 hours, 8 minutes and 20 seconds, so the count
  // reaches 0 on 17 January 1970 at 20:08:20.
  const std::vector<CountCase> cases = {
      {{1970, 1, 1}, {0, 0, 0, 0}, -1'454'900},
      {{1971, 1, 1}, {0, 0, 0, 0}, 30'167'500},
      {{1995, 2, 10}, {8, 30, 15, 20}, 792'591'715},
      {{1995, 3, 10}, {8, 30, 15, 20}, 795'097'315},  // 29 days after, in a common year
      {{1995, 6, 15}, {12, 0, 0, 50}, 803'490'700},   // exactly 50 hundredths add nothing
      {{1995, 6, 15}, {12, 0, 0, 51}, 803'490'701},
      {{1995, 6, 15}, {23, 0, 0, 0}, 803'530'300},
      {{1995, 6, 15}, {23, 59, 59, 0}, 803'533'899},
      {{1995, 12, 31}, {23, 59, 59, 99}, 820'727'500},
      {{1996, 1, 1}, {0, 0, 0, 0}, 820'727'500},
      {{1970, 1, 17}, {20, 8, 19, 0}, -1},  // the last negative second of 1970
      {{1970, 1, 17}, {20, 8, 20, 0}, 0},
      {{1969, 6, 1}, {0, 0, 0, 0}, 11'677'900},  // no year term before 1970
      {{1900, 1, 1}, {0, 0, 0, 0}, -1'454'900},
      {{2037, 12, 15}, {23, 22, 27, 0}, 2'147'483'647},
      {{2037, 12, 15}, {23, 22, 28, 0}, INT32_MIN},  // wraps modulo 2^32
      {{2037, 12, 15}, {23, 22, 27, 51}, INT32_MIN},
      {{2106, 1, 1}, {0, 0, 0, 0}, 4'224'204},  // 136 years, wrapped once
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(SecondsCount(c.date, c.time), c.count)
        << c.date.year << '-' << c.date.month << '-' << c.date.day << ' ' << c.time.hour << ':'
        << c.time.minute << ':' << c.time.second << '.' << c.time.hundredths;
  }
}

class ClockSecondsTest : public ::testing::Test {
 protected:
  // The readers capture locals of the test body by reference, and those are gone once the body
  // returns.
  void TearDown() override { platform::SetClockForTesting({}, {}); }
};

TEST_F(ClockSecondsTest, ReadsTheDateBeforeTheTimeAndCountsAfresh) {
  std::vector<char> reads;
  LocalDate date = {1995, 2, 10};
  platform::SetClockForTesting(
      [&] {
        reads.push_back('d');
        return date;
      },
      [&] {
        reads.push_back('t');
        return LocalTime{8, 30, 15, 20};
      });
  EXPECT_EQ(ClockSeconds(), 792'591'715);
  // The date reader holds this variable by reference, so the next call sees the change; the count
  // grows by 29 * 86,400 = 2,505,600.
  date = {1995, 3, 10};
  EXPECT_EQ(ClockSeconds(), 795'097'315);
  EXPECT_EQ(reads, (std::vector<char>{'d', 't', 'd', 't'}));
}

}  // namespace
}  // namespace support
