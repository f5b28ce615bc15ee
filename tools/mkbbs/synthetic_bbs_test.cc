#include "tools/mkbbs/synthetic_bbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/temp_dir.h"
#include "tools/mkbbs/synthetic_parts.h"

namespace mkbbs {
namespace {

namespace fs = std::filesystem;

// The published first outputs of splitmix64 from state 0: the generator's
// bytes must not depend on the compiler or the standard library.
TEST(SyntheticRandom, IsSplitmix64) {
  synthetic::Random random{0};
  EXPECT_EQ(random.Next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(random.Next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(random.Next(), 0x06C45D188009454Full);
}

TEST(SyntheticCalendar, CountsDaysBackOverMonthsYearsAndLeapDays) {
  struct Case {
    platform::LocalDate from;
    int64_t days;
    platform::LocalDate expected;
  };
  const std::vector<Case> cases = {
      {{2026, 1, 1}, 1, {2025, 12, 31}},    {{2026, 1, 1}, 365, {2025, 1, 1}},
      {{2026, 1, 1}, 730, {2024, 1, 2}},    {{2026, 1, 1}, 731, {2024, 1, 1}},
      {{2026, 1, 1}, 3000, {2017, 10, 15}}, {{2000, 3, 1}, 1, {2000, 2, 29}},
      {{1980, 1, 1}, 1, {1979, 12, 31}},    {{2037, 12, 31}, 20000, {1983, 3, 30}},
      {{2024, 2, 29}, 0, {2024, 2, 29}},
  };
  for (const Case& c : cases) {
    const auto got = synthetic::DaysBefore(c.from, c.days);
    EXPECT_EQ(std::vector<int>({got.year, got.month, got.day}),
              std::vector<int>({c.expected.year, c.expected.month, c.expected.day}))
        << c.from.year << "-" << c.from.month << "-" << c.from.day << " minus " << c.days;
  }
}

TEST(SyntheticCalendar, WritesTwoDigitYears) {
  EXPECT_EQ(synthetic::LastOnText({1999, 12, 31}), "123199");
  EXPECT_EQ(synthetic::LastOnText({2000, 1, 2}), "010200");
  EXPECT_EQ(synthetic::HeaderDate({2026, 7, 4}), "07-04-26");
}

TEST(SyntheticBbs, NeedsTheSysop) {
  SyntheticBbsOptions options;
  options.users = 0;
  EXPECT_THROW(MakeSyntheticBbs(options), std::invalid_argument);
}

// Each file draws from its own stream: more mail or topics leave the users
// as they were, so a benchmark can grow one file alone.
TEST(SyntheticBbs, OneCountChangesOnlyItsOwnFile) {
  SyntheticBbsOptions options;
  options.seed = 5;
  const SyntheticBbs plain = MakeSyntheticBbs(options);
  options.messages = 900;
  options.topics = 7;
  const SyntheticBbs more = MakeSyntheticBbs(options);
  ASSERT_EQ(more.users.size(), plain.users.size());
  for (size_t i = 0; i < plain.users.size(); ++i) {
    EXPECT_EQ(more.users[i].bytes, plain.users[i].bytes) << "user " << i + 1;
  }
  EXPECT_EQ(more.userIndex, plain.userIndex);
  EXPECT_EQ(more.email.size(), 900u);
  ASSERT_EQ(more.votes.size(), 7u);
  EXPECT_EQ(more.votes[0], plain.votes[0]);
}

// /NOTCALLED=730 must pick exactly the long-gone users, whatever the seed:
// no last call lies 701 to 759 days back. The day of a call is its LastOn
// text, MMDDYY.
TEST(SyntheticBbs, LastCallsKeepClearOfTheTwoYearBand) {
  SyntheticBbsOptions options;
  options.users = 2000;
  const auto text = [](const platform::LocalDate& date) {
    return synthetic::LastOnText(date).substr(4, 2) + synthetic::LastOnText(date).substr(0, 4);
  };
  // YYMMDD, so that texts compare as dates (all of them lie in 20YY).
  const std::string band700 = text(synthetic::DaysBefore(options.now, 700));
  const std::string band760 = text(synthetic::DaysBefore(options.now, 760));
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    options.seed = seed;
    const SyntheticBbs bbs = MakeSyntheticBbs(options);
    int longGone = 0;
    for (size_t i = 0; i < bbs.users.size(); ++i) {
      const std::string lastOn = bbsfiles::LastOnText(bbs.users[i]);
      const std::string day = lastOn.substr(4, 2) + lastOn.substr(0, 4);
      EXPECT_TRUE(day >= band700 || day <= band760) << "user " << i + 1 << ": " << lastOn;
      longGone += day <= band760;
    }
    EXPECT_GT(longGone, 0);
  }
}

TEST(SyntheticBbs, FlagsTheAskedNumberOfUsersSpreadOverTheFile) {
  SyntheticBbsOptions options;
  options.users = 300;
  const SyntheticBbs plain = MakeSyntheticBbs(options);
  options.flagged = 30;
  const SyntheticBbs flagged = MakeSyntheticBbs(options);
  std::vector<size_t> at;
  for (size_t i = 0; i < flagged.users.size(); ++i) {
    auto expected = plain.users[i].bytes;
    // The last of the 26 flag bytes, 343 to 368.
    if (flagged.users[i].bytes[368] == '!') {
      at.push_back(i);
      expected[368] = '!';
      EXPECT_NE(flagged.kinds[i], UserKind::kSysop);
      EXPECT_NE(flagged.kinds[i], UserKind::kPurged);
    }
    EXPECT_EQ(flagged.users[i].bytes, expected) << "user " << i + 1;
  }
  ASSERT_EQ(at.size(), 30u);
  EXPECT_LT(at.front(), 20u);
  EXPECT_GT(at.back(), 270u);
  EXPECT_EQ(flagged.userIndex, plain.userIndex);
}

TEST(SyntheticBbs, RefusesToFlagMoreUsersThanCanBe) {
  SyntheticBbsOptions options;
  options.users = 3;
  options.flagged = 3;  // the sysop never is
  try {
    MakeSyntheticBbs(options);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("is more than the"), std::string::npos) << e.what();
  }
}

TEST(SyntheticBbs, WriteFailureNamesTheFolder) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir.path / "VBBS", "a file where the folder goes");
  SyntheticBbsOptions options;
  options.users = 2;
  try {
    WriteSyntheticBbs(MakeSyntheticBbs(options), dir.path.string());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((dir.path / "VBBS").string()), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace mkbbs
