#include "app/preview_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock_testing.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"

namespace app {
namespace {

// 15 June 1995 12:00:00.00.
constexpr int32_t kNow = 803490700;
constexpr int32_t kDay = 86400;

// Half a day past d whole days back, so that no cut-off lies near a call.
int32_t DaysBack(int32_t d) { return kNow - d * kDay - kDay / 2; }

std::vector<std::string> Values(const CountSection& section) {
  std::vector<std::string> values;
  for (const CountRow& row : section.rows) values.push_back(row.value);
  return values;
}

// The rows' alone, combined and sysop counts, in that order, row by row.
std::vector<std::vector<int32_t>> Numbers(const CountSection& section) {
  std::vector<std::vector<int32_t>> numbers;
  for (const CountRow& row : section.rows) numbers.push_back({row.alone, row.combined, row.sysop});
  return numbers;
}

TEST(CountSectionsTest, TheValuesOfEachCriterion) {
  purge::PurgeOptions none;
  std::vector<CountSection> sections = CountSections(none);
  ASSERT_EQ(sections.size(), 6u);
  EXPECT_EQ(Values(sections[0]),
            (std::vector<std::string>{"30", "90", "180", "365", "730", "1095", "1825"}));
  EXPECT_EQ(Values(sections[1]), (std::vector<std::string>{"0", "10", "100", "1000", "10000"}));
  EXPECT_EQ(Values(sections[2]), (std::vector<std::string>{"1000", "10000", "100000", "1000000"}));
  EXPECT_EQ(Values(sections[3]), (std::vector<std::string>{"0", "0.01", "0.1", "0.5", "1"}));
  EXPECT_EQ(Values(sections[4]), (std::vector<std::string>{"0", "0.01", "0.05", "0.1", "0.5"}));
  EXPECT_TRUE(sections[5].rows.empty()) << "flag rows come from the users";
  for (const CountSection& section : sections) {
    for (const CountRow& row : section.rows) EXPECT_FALSE(row.given) << row.value;
  }

  purge::PurgeOptions given;
  given.notCalledDays = 400;
  given.uploadKLimit = 730;
  given.downloadKLimit = 0;
  given.postCallRatio = 1000;
  given.upDownRatio = 0.3f;
  given.flagLetters = "XZ";
  sections = CountSections(given);
  EXPECT_EQ(Values(sections[0]),
            (std::vector<std::string>{"30", "90", "180", "365", "400", "730", "1095", "1825"}));
  EXPECT_TRUE(sections[0].rows[4].given);
  // Two round values on either side, the other side making up for a
  // missing one.
  EXPECT_EQ(Values(sections[1]), (std::vector<std::string>{"200", "500", "730", "1000", "2000"}));
  EXPECT_EQ(Values(sections[2]), (std::vector<std::string>{"0", "1", "2", "5", "10"}));
  EXPECT_EQ(Values(sections[3]), (std::vector<std::string>{"50", "100", "200", "500", "1000"}))
      << "no round ratio lies above 1000: the ones below";
  EXPECT_EQ(Values(sections[4]), (std::vector<std::string>{"0.1", "0.2", "0.3", "0.5", "1"}));
  EXPECT_FLOAT_EQ(sections[4].rows[2].ratio, 0.3f);
  EXPECT_TRUE(sections[4].rows[2].given);
  ASSERT_EQ(sections[5].rows.size(), 1u);
  EXPECT_EQ(sections[5].rows[0].value, "XZ");
  EXPECT_TRUE(sections[5].rows[0].given);

  // A day count already among the fixed ones is marked, not repeated.
  purge::PurgeOptions year;
  year.notCalledDays = 365;
  sections = CountSections(year);
  EXPECT_EQ(sections[0].rows.size(), 7u);
  EXPECT_TRUE(sections[0].rows[3].given);
}

class CountThresholdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClockForTesting(
        [] {
          return platform::LocalDate{1995, 6, 15};
        },
        [] {
          return platform::LocalTime{12, 0, 0, 0};
        });
    bbs = testsupport::MakeBbs(6, 91);
    // level, K up, K down, posts, calls, flags, days since the last call
    Set(1, 255, 0, 0, 100, 50, "ABC", 2);  // the sysop
    Set(2, 10, 0, 5000, 0, 20, "X", 400);
    Set(3, 20, 50, 1000, 1, 100, "", 40);
    Set(4, 30, 5000, 100, 50, 10, "xA", 2000);
    Set(5, 0, 0, 0, 0, 0, "Q", 3000);  // purged before: out of every range here
    Set(6, 40, 200, 0, 3, 0, "!", 100);
    testsupport::InstallBbs(bbs, sandbox);
  }
  void TearDown() override { platform::SetClockForTesting(nullptr, nullptr); }

  void Set(int32_t n, int16_t level, int32_t up, int32_t down, int32_t posts, int32_t calls,
           const std::string& flags, int32_t days) {
    testsupport::FixtureUser& user = bbs.users[n - 1];
    user.securityLevel = level;
    user.uploadK = up;
    user.downloadK = down;
    user.postCount = posts;
    user.callCount = calls;
    user.flags = flags;
    user.lastCallTime = DaysBack(days);
  }

  testsupport::DriveSandbox sandbox;
  testsupport::BbsFixture bbs;
};

// Counted by hand from the six users above. /NOTCALLED=365 selects users 2
// and 4, /UDR=0.05 users 2 and 3 (50 K up in 1000 down is 0.05, below the
// float 0.0500000007); in the default range users 2, 3, 4 and 6.
TEST_F(CountThresholdsTest, EveryRowAloneAndCombined) {
  CountsReport report = RunCountsReport({"/NOTCALLED=365", "/UDR=0.05"});
  ASSERT_EQ(report.preview.exitCode, 0) << report.preview.screen;
  ASSERT_TRUE(report.counted);
  const Counts& counts = report.counts;
  EXPECT_EQ(counts.records, 6);
  EXPECT_EQ(counts.inRange, 4);
  EXPECT_FALSE(counts.userOneInRange);
  EXPECT_EQ(counts.level255InRange, 0);
  ASSERT_EQ(counts.sections.size(), 6u);
  using Rows = std::vector<std::vector<int32_t>>;
  // Days: 30 90 180 365 730 1095 1825; the others given add users 2 and 3.
  EXPECT_EQ(Numbers(counts.sections[0]),
            (Rows{{4, 4, 0}, {3, 4, 0}, {2, 3, 0}, {2, 3, 0}, {1, 3, 0}, {1, 3, 0}, {1, 3, 0}}));
  // K up at most 0 10 100 1000 10000; the others select 2, 3 and 4.
  EXPECT_EQ(Numbers(counts.sections[1]),
            (Rows{{1, 3, 0}, {1, 3, 0}, {2, 3, 0}, {3, 4, 0}, {4, 4, 0}}));
  // K down at least 1000 10000 100000 1000000.
  EXPECT_EQ(Numbers(counts.sections[2]), (Rows{{2, 3, 0}, {0, 3, 0}, {0, 3, 0}, {0, 3, 0}}));
  // Posts per call at most 0 0.01 0.1 0.5 1: user 3's 1 in 100 lies above
  // the float 0.00999999978; user 6 has no call.
  EXPECT_EQ(Numbers(counts.sections[3]),
            (Rows{{1, 3, 0}, {1, 3, 0}, {2, 3, 0}, {2, 3, 0}, {2, 3, 0}}));
  // Up/down at most 0.01 0.02 0.05 0.1 0.2, the days adding users 2 and 4.
  EXPECT_EQ(Values(counts.sections[4]),
            (std::vector<std::string>{"0.01", "0.02", "0.05", "0.1", "0.2"}));
  EXPECT_EQ(Numbers(counts.sections[4]),
            (Rows{{1, 2, 0}, {1, 2, 0}, {2, 3, 0}, {2, 3, 0}, {2, 3, 0}}));
  // The flag characters a /FLAG= value can hold, of users in the range: not
  // the lower-case x, not user 5's Q.
  EXPECT_EQ(Values(counts.sections[5]), (std::vector<std::string>{"!", "A", "X"}));
  EXPECT_EQ(Numbers(counts.sections[5]), (Rows{{1, 4, 0}, {1, 3, 0}, {1, 3, 0}}));
}

// With the range up to 255 the sysop is counted, and counted apart.
TEST_F(CountThresholdsTest, TheSysopInTheRange) {
  CountsReport report = RunCountsReport({"/MAXSEC=255", "/FLAG=C"});
  ASSERT_TRUE(report.counted) << report.preview.screen;
  const Counts& counts = report.counts;
  EXPECT_EQ(counts.inRange, 5);
  EXPECT_TRUE(counts.userOneInRange);
  EXPECT_EQ(counts.level255InRange, 1);
  // 0 K up: users 1 and 2, and /FLAG=C takes user 1 too.
  EXPECT_EQ(Numbers(counts.sections[1])[0], (std::vector<int32_t>{2, 2, 1}));
  // 30 days: users 2, 3, 4 and 6 alone; user 1 (2 days) only with /FLAG=C.
  EXPECT_EQ(Numbers(counts.sections[0])[0], (std::vector<int32_t>{4, 5, 1}));
  // The flags given, first; then the characters held.
  EXPECT_EQ(Values(counts.sections[5]), (std::vector<std::string>{"C", "!", "A", "B", "C", "X"}));
  EXPECT_TRUE(counts.sections[5].rows[0].given);
  EXPECT_EQ(Numbers(counts.sections[5])[3], (std::vector<int32_t>{1, 1, 1}));  // B: user 1
}

// The preview's own stops: sifter's, with its message on the screen.
TEST_F(CountThresholdsTest, StopsAsThePreviewStops) {
  CountsReport bad = RunCountsReport({"/NOTCALLED=x"});
  EXPECT_EQ(bad.preview.exitCode, 0);
  EXPECT_FALSE(bad.counted);
  ASSERT_TRUE(bad.preview.findings.ended.has_value());
  EXPECT_EQ(bad.preview.findings.ended->cause, platform::EndCause::kBadOption);
  EXPECT_NE(bad.preview.screen.find("Parameter format incorrect - /NOTCALLED=x"), std::string::npos)
      << bad.preview.screen;
}

}  // namespace
}  // namespace app
