#include "app/call_date.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// The clock's worked examples, read back: the count of each row gives its
// date and time (the whole second it was counted as).
TEST(CallDateTest, TheClocksWorkedExamplesReadBack) {
  struct Case {
    int32_t count;
    std::string text;
  };
  const std::vector<Case> cases = {
      {-1454900, "1970-01-01T00:00:00"},
      {30167500, "1971-01-01T00:00:00"},
      {792591715, "1995-02-10T08:30:15"},
      {795097315, "1995-03-10T08:30:15"},
      {803490700, "1995-06-15T12:00:00"},
      {803490701, "1995-06-15T12:00:01"},  // 12:00:00.51, rounded up
      {803530300, "1995-06-15T23:00:00"},
      // 31 December 1995 23:59:59.99 counts as 1 January 1996 00:00:00.
      {820727500, "1996-01-01T00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(CallDateText(c.count), c.text) << c.count;
}

TEST(CallDateTest, FebruaryHas29DaysInTheCountEveryYear) {
  // 1 March 1995 lies 29 counted days after 1 February 1995.
  const int32_t february1 = 790560000 + 31 * 86400 - 1454900;
  EXPECT_EQ(CallDateText(february1), "1995-02-01T00:00:00");
  EXPECT_EQ(CallDateText(february1 + 27 * 86400 + 86399), "1995-02-28T23:59:59");
  // The 29th of a common year's February holds only the rounded-up second
  // of 28 February 23:59:59, so it reads as the 1 March it stands before.
  EXPECT_EQ(CallDateText(february1 + 28 * 86400), "1995-03-01T00:00:00");
  EXPECT_EQ(CallDateText(february1 + 29 * 86400), "1995-03-01T00:00:00");
  // In a leap year it is a day like any other.
  const int32_t february1996 = 820727500 + 31 * 86400;
  EXPECT_EQ(CallDateText(february1996 + 28 * 86400 + 3600), "1996-02-29T01:00:00");
  EXPECT_EQ(CallDateText(february1996 + 29 * 86400), "1996-03-01T00:00:00");
  // 2000 is a leap year, 2100 would not be.
  EXPECT_EQ(CallDateOf(-1454900 + 30 * 31622400 + 59 * 86400).day, 29);
}

TEST(CallDateTest, TheEndsOfTheRange) {
  // The count's top: 15 December 2037 at 23:22:27.
  EXPECT_EQ(CallDateText(2147483647), "2037-12-15T23:22:27");
  // Below 1 January 1970 the 366-day years run on backwards.
  EXPECT_EQ(CallDateText(-1454901), "1969-12-31T23:59:59");
  EXPECT_EQ(CallDateOf(INT32_MIN).year, 1970 - 68);
}

}  // namespace
}  // namespace app
