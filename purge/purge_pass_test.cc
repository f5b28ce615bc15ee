/*
 * Checks the purge selection rules and the pass that applies them. The rule tests pin the clock at
 * kNow, change one fixture user or the options per case, and ask IsPurgeCandidate and MatchRules
 * the same question. The walk tests install a small BBS in a sandbox and run RunPurgePass with a
 * RecordingHandler, which scripts the answers and notes the calls it gets. A FaultEnv around the
 * run traces the file operations, so the tests can check which records were read and when, besides
 * the final bytes on disk.
 */
#include "purge/purge_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/log_file.h"
#include "platform/clock_testing.h"
#include "platform/read_only_env.h"
#include "platform/screen_testing.h"
#include "purge/purge_actions.h"
#include "purge/purging_handler.h"
#include "support/clock_seconds.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/report_text.h"
#include "testsupport/run_stop.h"

namespace purge {
namespace {

using bbsfiles::UserRecord;
// A fixture user as it is made is in the default security range (10) and
// matches nothing by default: 5 posts in 10 calls, 100 K up and down, no
// flags, last call at 0.
using testsupport::FixtureUser;
using testsupport::UserRecordOf;

// The clock stands at 15 June 1995 12:00:00.00, the seconds count 803,490,700.
constexpr int32_t kNow = 803490700;

// Pins the clock for the rule tests and counts how often it is read. The count sits in the date
// callback alone, so one reading of date and time together adds one.
class IsPurgeCandidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClockForTesting(
        [this] {
          ++clockReads;
          return platform::LocalDate{1995, 6, 15};
        },
        [] {
          return platform::LocalTime{12, 0, 0, 0};
        });
    // This check reads the clock itself, which is why the counter goes back to 0 after it;
    // otherwise the tests that expect 0 or 1 reads would be off by one.
    ASSERT_EQ(support::ClockSeconds(), kNow);
    clockReads = 0;
  }
  // The date callback captures this, so it has to be dropped before the fixture is destroyed.
  void TearDown() override { platform::SetClockForTesting(nullptr, nullptr); }
  int clockReads = 0;
};

// Both entry points must agree on each case. The cases move one value across a limit, so a change
// from "at most" to "below", or from "at least" to "above", turns one of them over.
TEST_F(IsPurgeCandidateTest, Criteria) {
  struct Case {
    const char* name;
    std::function<void(FixtureUser&)> user;
    std::function<void(PurgeOptions&)> options;
    bool candidate;
  };
  // A generic lambda, so the same no-op converts to both function types of Case, the one that
  // edits the user and the one that edits the options.
  auto none = [](auto&) {};
  // The two decimal ratios depend on the limit keeping its exact float value. 0.7f is about
  // 0.69999999, so 7 in 10 lies just above it and does not match; 0.3f is about 0.30000001, so 3
  // in 10 lies just below and does. Rounding either side first would make both look equal.
  const std::vector<Case> cases = {
      {"defaults select nobody ordinary", none, none, false},
      {"negative uploads", [](FixtureUser& u) { u.uploadK = -1; }, none, true},
      {"posts of minus the calls", [](FixtureUser& u) { u.postCount = -10; }, none, true},
      {"fewer negative posts than that", [](FixtureUser& u) { u.postCount = -9; }, none, false},
      {"download limit reached", [](FixtureUser& u) { u.downloadK = 2147483647; }, none, true},
      {"download below the limit", [](FixtureUser& u) { u.downloadK = 2147483646; }, none, false},
      {"upload at the limit", none, [](PurgeOptions& o) { o.uploadKLimit = 100; }, true},
      {"upload above the limit", none, [](PurgeOptions& o) { o.uploadKLimit = 99; }, false},
      {"download at the limit", none, [](PurgeOptions& o) { o.downloadKLimit = 100; }, true},
      {"download above is a match too", none, [](PurgeOptions& o) { o.downloadKLimit = 50; }, true},
      {"level above maxSec",
       [](FixtureUser& u) {
         // Uploads of -1 match the default upload limit, as the second case shows, so only the
         // security range can make this result false. The same pairing is used in the other range
         // cases.
         u.securityLevel = 255;
         u.uploadK = -1;
       },
       none, false},
      {"level below minSec",
       [](FixtureUser& u) {
         u.securityLevel = 0;
         u.uploadK = -1;
       },
       none, false},
      {"bounds are inclusive",
       [](FixtureUser& u) {
         // 254 is accepted here and 255 is refused above, which fixes the default maxSec at 254,
         // itself included.
         u.securityLevel = 254;
         u.uploadK = -1;
       },
       none, true},
      {"range is signed",
       [](FixtureUser& u) {
         // Read as an unsigned 16-bit value, -5 would be 65531 and lie above maxSec; the case
         // passes only with a signed comparison.
         u.securityLevel = -5;
         u.uploadK = -1;
       },
       [](PurgeOptions& o) { o.minSec = -10; }, true},
      {"minSec above maxSec selects nobody", [](FixtureUser& u) { u.uploadK = -1; },
       [](PurgeOptions& o) {
         // The fixture's level 10 fails both comparisons, being above 5 and below 20. The bounds
         // are not swapped when they are the wrong way round.
         o.minSec = 20;
         o.maxSec = 5;
       },
       false},
      {"7 in 10 against the float nearest 0.7", [](FixtureUser& u) { u.postCount = 7; },
       [](PurgeOptions& o) { o.postCallRatio = 0.7f; }, false},
      {"3 in 10 against the float nearest 0.3", [](FixtureUser& u) { u.postCount = 3; },
       [](PurgeOptions& o) { o.postCallRatio = 0.3f; }, true},
      {"ratio equal to the limit", [](FixtureUser& u) { u.postCount = 5; },
       [](PurgeOptions& o) { o.postCallRatio = 0.5f; }, true},
      {"0 calls never matches the post ratio",
       [](FixtureUser& u) {
         // The limit 1e30 is above the quotient of any two 32-bit counts, so only the requirement
         // of at least one call can make the result false. The same limit serves the next two
         // cases.
         u.callCount = 0;
         u.postCount = -100;
       },
       [](PurgeOptions& o) { o.postCallRatio = 1e30f; }, false},
      {"negative calls never match either",
       [](FixtureUser& u) {
         // 0 posts over -3 calls would give 0, which is under the limit, so a test for "not zero"
         // in place of "above zero" would fail here.
         u.callCount = -3;
         u.postCount = 0;
       },
       [](PurgeOptions& o) { o.postCallRatio = 1e30f; }, false},
      {"0 downloads never match the up/down ratio",
       [](FixtureUser& u) {
         u.downloadK = 0;
         u.uploadK = 0;
       },
       [](PurgeOptions& o) { o.upDownRatio = 1e30f; }, false},
      {"up/down ratio at most the limit",
       [](FixtureUser& u) {
         // 1 K up per 3 K down is 0.3333..., under 0.34 here and over 0.33 in the next case.
         u.uploadK = 1;
         u.downloadK = 3;
       },
       [](PurgeOptions& o) { o.upDownRatio = 0.34f; }, true},
      {"up/down ratio above the limit",
       [](FixtureUser& u) {
         u.uploadK = 1;
         u.downloadK = 3;
       },
       [](PurgeOptions& o) { o.upDownRatio = 0.33f; }, false},
      {"extremes of the ratio",
       [](FixtureUser& u) {
         // Two rules match at once: uploads equal the limit INT32_MIN, and 2147483647 posts in 10
         // calls give 214748364.7, under 3e9. Either is enough for Any().
         u.uploadK = INT32_MIN;
         u.downloadK = 1;
         u.postCount = INT32_MAX;
       },
       [](PurgeOptions& o) {
         o.uploadKLimit = INT32_MIN - 0;
         o.postCallRatio = 3e9f;
       },
       true},
      {"flag anywhere in the field", [](FixtureUser& u) { u.flags = std::string(25, ' ') + "B"; },
       [](PurgeOptions& o) { o.flagLetters = "B"; }, true},
      {"flags are case-sensitive", [](FixtureUser& u) { u.flags = "abc"; },
       [](PurgeOptions& o) { o.flagLetters = "B"; }, false},
      {"any one of the letters", [](FixtureUser& u) { u.flags = "XYZ"; },
       [](PurgeOptions& o) { o.flagLetters = "QRZ"; }, true},
      {"no letters never match", [](FixtureUser& u) { u.flags = ""; },
       [](PurgeOptions& o) { o.flagLetters = ""; }, false},
      {"notCalledDays 0: last call at the clock value",
       [](FixtureUser& u) { u.lastCallTime = kNow; }, [](PurgeOptions& o) { o.notCalledDays = 0; },
       true},
      {"notCalledDays 0: last call a second later",
       [](FixtureUser& u) { u.lastCallTime = kNow + 1; },
       [](PurgeOptions& o) { o.notCalledDays = 0; }, false},
      {"30 days: exactly 30 days back", [](FixtureUser& u) { u.lastCallTime = kNow - 30 * 86400; },
       [](PurgeOptions& o) { o.notCalledDays = 30; }, true},
      {"30 days: a second less", [](FixtureUser& u) { u.lastCallTime = kNow - 30 * 86400 + 1; },
       [](PurgeOptions& o) { o.notCalledDays = 30; }, false},
      // 24856 days wrap: 24856 * 86400 = 2147558400 = -2147408896 in 32 bits,
      // and kNow minus that wraps to -1344067700.
      {"wrapped product, last call below the wrapped cut-off",
       [](FixtureUser& u) { u.lastCallTime = -1344067700; },
       [](PurgeOptions& o) { o.notCalledDays = 24856; }, true},
      {"wrapped product, last call above the wrapped cut-off",
       [](FixtureUser& u) { u.lastCallTime = -1344067699; },
       [](PurgeOptions& o) { o.notCalledDays = 24856; }, false},
      // 2147483647 days: the product wraps to -86400, the cut-off is kNow + 86400.
      {"largest day count", [](FixtureUser& u) { u.lastCallTime = kNow + 86400; },
       [](PurgeOptions& o) { o.notCalledDays = 2147483647; }, true},
      {"negative days turn the test off", [](FixtureUser& u) { u.lastCallTime = INT32_MIN; },
       [](PurgeOptions& o) { o.notCalledDays = -5; }, false},
  };
  // User and options are built afresh for each case, so nothing a case sets reaches the next one.
  for (const Case& c : cases) {
    FixtureUser fields;
    c.user(fields);
    PurgeOptions options;
    c.options(options);
    EXPECT_EQ(IsPurgeCandidate(UserRecordOf(fields), options), c.candidate) << c.name;
    // An empty result counts as "no candidate", so users outside the security range can be
    // compared in the same way as users no rule matched.
    std::optional<RuleMatches> matches = MatchRules(UserRecordOf(fields), options);
    EXPECT_EQ(matches && matches->Any(), c.candidate) << c.name;
  }
}

// Which rules matched, rule by rule: users made to match one rule alone,
// several together, and none, each with options that turn every rule on.
TEST_F(IsPurgeCandidateTest, MatchRulesNamesEveryRuleThatMatched) {
  struct Case {
    const char* name;
    std::function<void(FixtureUser&)> user;
    // Expected: uploads, downloads, days, post/call, up/down, flag letters.
    bool uploads, downloads, notCalled, postCall, upDown;
    std::string flags;
  };
  // Every rule on, none matching the fixture user: 100 K up and down, 5
  // posts in 10 calls, no flags, a last call ten days ahead.
  PurgeOptions options;
  // Each limit is set so that the fixture user just described misses it: 100 K up is above 50, 100
  // K down is below 1000, 5 in 10 is 0.5 and above 0.25, and 100 over 100 is 1 and above 0.4.
  options.uploadKLimit = 50;
  options.downloadKLimit = 1000;
  options.notCalledDays = 365;
  options.postCallRatio = 0.25f;
  options.upDownRatio = 0.4f;
  // Q stands twice on purpose: a user holding Q must still get a single "Q" in the result.
  options.flagLetters = "QBQA";
  auto none = [](FixtureUser&) {};
  const std::vector<Case> cases = {
      {"nothing", none, false, false, false, false, false, ""},
      {"uploads alone", [](FixtureUser& u) { u.uploadK = 50; }, true, false, false, false, false,
       ""},
      {"downloads alone",
       [](FixtureUser& u) {
         // Uploads are raised along with downloads. Left at 100 K, the quotient would be 100 /
         // 1000 = 0.1 and the up/down rule would match as well.
         u.uploadK = 1000;
         u.downloadK = 1000;
       },
       false, true, false, false, false, ""},
      {"days alone", [](FixtureUser& u) { u.lastCallTime = kNow - 365 * 86400; }, false, false,
       true, false, false, ""},
      {"post/call alone", [](FixtureUser& u) { u.postCount = 2; }, false, false, false, true, false,
       ""},
      {"up/down alone",
       [](FixtureUser& u) {
         // 60 / 200 is 0.3, within 0.4, while 60 stays above the upload limit of 50 and 200 below
         // the download limit of 1000.
         u.uploadK = 60;
         u.downloadK = 200;
       },
       false, false, false, false, true, ""},
      {"flags alone, each letter once, in the options' order",
       [](FixtureUser& u) { u.flags = "ABa"; }, false, false, false, false, false, "BA"},
      {"a lower-case letter is no match", [](FixtureUser& u) { u.flags = "qb"; }, false, false,
       false, false, false, ""},
      {"a leech: uploads, days and up/down together",
       [](FixtureUser& u) {
         // 900 K down is kept under the limit of 1000, so the downloads rule stays out although
         // the quotient 0 / 900 matches up/down.
         u.uploadK = 0;
         u.downloadK = 900;
         u.lastCallTime = kNow - 800 * 86400;
       },
       true, false, true, false, true, ""},
      {"all six",
       [](FixtureUser& u) {
         u.uploadK = 10;
         u.downloadK = 5000;
         u.postCount = 0;
         // The cut-off is kNow - 365 * 86400 = 771954700, so the earliest possible last call
         // matches without any wrapping.
         u.lastCallTime = INT32_MIN;
         u.flags = "Q";
       },
       true, true, true, true, true, "Q"},
      {"no calls and no downloads: neither ratio",
       [](FixtureUser& u) {
         u.callCount = 0;
         u.postCount = 0;
         u.downloadK = 0;
         // 51 is one above the upload limit, so that rule stays out and the result depends on the
         // two zero divisors alone.
         u.uploadK = 51;
       },
       false, false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    FixtureUser fields;
    // The fixture's own last call at 0 lies 9299 whole days before kNow and would match the
    // 365-day rule in each case. The value is set before c.user runs, so that a case can still
    // replace it.
    fields.lastCallTime = kNow + 10 * 86400;
    c.user(fields);
    const UserRecord record = UserRecordOf(fields);
    std::optional<RuleMatches> matches = MatchRules(record, options);
    // An ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(matches.has_value()) << c.name;
    EXPECT_EQ(matches->uploads, c.uploads) << c.name;
    EXPECT_EQ(matches->downloads, c.downloads) << c.name;
    EXPECT_EQ(matches->notCalled, c.notCalled) << c.name;
    EXPECT_EQ(matches->postCallRatio, c.postCall) << c.name;
    EXPECT_EQ(matches->upDownRatio, c.upDown) << c.name;
    EXPECT_EQ(matches->flags, c.flags) << c.name;
    // The days test is on for all these cases, so the clock value is reported even where the days
    // rule did not match.
    EXPECT_EQ(matches->clock, kNow) << c.name;
    EXPECT_EQ(matches->Any(), IsPurgeCandidate(record, options)) << c.name;
  }
}

// The first user would match by uploads and by days, so an empty result and an unread clock show
// that the range is tested before anything else. The second is in range with the days test off: a
// result exists, but its clock is empty.
TEST_F(IsPurgeCandidateTest, MatchRulesOutsideTheRangeMakesNoTest) {
  PurgeOptions options;
  options.notCalledDays = 0;
  FixtureUser sysop;
  sysop.securityLevel = 255;
  sysop.uploadK = -1;
  EXPECT_FALSE(MatchRules(UserRecordOf(sysop), options).has_value());
  EXPECT_EQ(clockReads, 0);
  options.notCalledDays = -1;
  std::optional<RuleMatches> off = MatchRules(UserRecordOf({}), options);
  ASSERT_TRUE(off.has_value());
  EXPECT_FALSE(off->clock.has_value()) << "the days test is off: no clock read";
  EXPECT_EQ(clockReads, 0);
}

// Rounding down matters for a last call in the future: one second ahead is -1 day, where plain
// integer division would give 0. The last check needs a 64-bit difference, since 4294967295
// seconds do not fit in 32 signed bits.
TEST(DaysSinceCallTest, WholeDaysRoundedDownWithoutWrapping) {
  EXPECT_EQ(DaysSinceCall(kNow, kNow), 0);
  EXPECT_EQ(DaysSinceCall(kNow, kNow - 86399), 0);
  EXPECT_EQ(DaysSinceCall(kNow, kNow - 86400), 1);
  EXPECT_EQ(DaysSinceCall(kNow, kNow - 812 * 86400 - 5), 812);
  EXPECT_EQ(DaysSinceCall(kNow, kNow + 1), -1);
  // 2147483647 - (-2147483648) seconds: 49710 days and a part.
  EXPECT_EQ(DaysSinceCall(INT32_MAX, INT32_MIN), 49710);
}

TEST_F(IsPurgeCandidateTest, ClockIsReadForEveryRecordInRangeWhileTheDaysTestIsOn) {
  PurgeOptions options;
  // With the default options the days test is off, so a record in range costs no clock reading.
  IsPurgeCandidate(UserRecordOf({}), options);
  EXPECT_EQ(clockReads, 0);
  options.notCalledDays = 0;
  options.uploadKLimit = 1000;  // an earlier match does not skip the days test
  IsPurgeCandidate(UserRecordOf({}), options);
  EXPECT_EQ(clockReads, 1);
  FixtureUser outOfRange;
  // Level 0 is below the default range, so the count stays at 1 even with the days test on.
  outOfRange.securityLevel = 0;
  IsPurgeCandidate(UserRecordOf(outOfRange), options);
  EXPECT_EQ(clockReads, 1);
}

TEST_F(IsPurgeCandidateTest, CutOffMovesWithTheClock) {
  PurgeOptions options;
  options.notCalledDays = 0;
  FixtureUser fields;
  // With a day count of 0 the cut-off is the clock itself. At 12:00 it lies 3600 seconds before
  // this last call; at 13:00 it equals it, and equality matches. A clock value kept from the first
  // call would fail the second check.
  fields.lastCallTime = kNow + 3600;
  EXPECT_FALSE(IsPurgeCandidate(UserRecordOf(fields), options));
  platform::SetClockForTesting(
      [] {
        return platform::LocalDate{1995, 6, 15};
      },
      [] {
        return platform::LocalTime{13, 0, 0, 0};
      });
  EXPECT_TRUE(IsPurgeCandidate(UserRecordOf(fields), options));
}

// --- The walk and its handler ------------------------------------------------

// A handler that notes each call, answers from a list and, when told to
// purge, writes a marker over the candidate's record through the file it is
// given.
class RecordingHandler : public CandidateHandler {
 public:
  // env and screen are held by reference, so both must outlive the handler.
  RecordingHandler(std::vector<Answer> answers, const testsupport::FaultEnv& env,
                   const std::string& screen)
      : answers_(std::move(answers)), env_(env), screen_(screen) {}

  void StartList(const std::string&, int32_t userCount) override {
    calls.push_back("start " + std::to_string(userCount));
  }
  Answer Confirm(int32_t userNumber, const UserRecord& user) override {
    calls.push_back("confirm " + std::to_string(userNumber));
    // The hook runs before the answer is given, so its changes to the file fall within the wait.
    // The record in user was read earlier and is noted as the pass handed it over.
    if (whileAsked) whileAsked(userNumber);
    confirmed.push_back(user);
    // A copy of the whole screen so far, not of the latest line, so later entries contain the
    // earlier ones.
    screenAtConfirm.push_back(screen_);
    cursorAtConfirm.push_back(platform::ScreenCursorStartByte());
    // Answers are taken in order of asking, not by user number. A candidate beyond the list makes
    // at() throw, so an unexpected one cannot go unnoticed.
    Answer answer = answers_.at(next_++);
    return answer;
  }
  void Purge(int32_t userNumber, UserRecord&, bbsfiles::RecordFile& userFile) override {
    calls.push_back("purge " + std::to_string(userNumber));
    cursorAtPurge.push_back(platform::ScreenCursorStartByte());
    UserRecord marker;
    marker.bytes.fill('M');
    // User numbers start at 1 and record positions at 0, so user 2 is record 1.
    userFile.WriteRecord(userNumber - 1, marker.bytes.data());
  }
  void FinishList() override {
    calls.push_back("finish");
    // Taken at the moment of the call, so it tells whether the user file was already closed when
    // the pass reported the end. The trace must not be empty.
    lastOperationAtFinish = env_.trace().back();
  }

  // Runs in Confirm: the BBS changing records while the operator thinks.
  std::function<void(int32_t)> whileAsked;
  std::vector<std::string> calls;
  std::vector<UserRecord> confirmed;
  std::vector<std::string> screenAtConfirm;
  std::vector<uint8_t> cursorAtConfirm;
  std::vector<uint8_t> cursorAtPurge;
  testsupport::FileOpRecord lastOperationAtFinish{};

 private:
  std::vector<Answer> answers_;
  size_t next_ = 0;
  const testsupport::FaultEnv& env_;
  const std::string& screen_;
};

// Six users of a fixture BBS, of whom 2, 4 and 5 are candidates of the
// default options.
class PurgePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bbs = testsupport::MakeBbs(6, 17);
    // The uploads are changed before the BBS is installed, so that the file on disk holds the
    // candidates; the snapshot in before is taken after that.
    for (int n : {2, 4, 5}) bbs.users[static_cast<size_t>(n - 1)].uploadK = -1;
    testsupport::InstallBbs(bbs, sandbox);
    before = testsupport::ReadTree(sandbox.root());
    platform::ScreenStartForTesting(&screen, [] { return -1; });
  }
  void TearDown() override {
    platform::ScreenFinish();
    // Takes the output away from screen, which is a member and goes away with the fixture.
    platform::ScreenStartForTesting(nullptr, [] { return -1; });
  }
  std::string UserFile() {
    return testsupport::ReadBytes(testsupport::HostPath(bbs, sandbox.root(), "USERFILE.DAT"));
  }
  // The BBS rewrites user n's record, a candidate of the defaults or not.
  void Rewrite(int32_t n, bool candidate) {
    // Works on a copy, so bbs.users keeps the original state and installing bbs again undoes the
    // rewrite.
    testsupport::FixtureUser user = bbs.users[static_cast<size_t>(n - 1)];
    user.uploadK = candidate ? -1 : 100;
    UserRecord record = testsupport::UserRecordOf(user);
    std::string file = UserFile();
    // A record is 1048 bytes, so user 3 starts at byte 2096. The replacement has the same length
    // and no other record moves.
    file.replace(static_cast<size_t>(n - 1) * 1048, 1048,
                 std::string(record.bytes.begin(), record.bytes.end()));
    testsupport::WriteBytes(testsupport::HostPath(bbs, sandbox.root(), "USERFILE.DAT"), file);
  }
  // The user file's reads of a run on env: "at:bytes", positions in records
  // (at -1: not positioned first).
  static std::vector<std::string> UserFileReads(const testsupport::FaultEnv& env) {
    std::vector<std::string> reads;
    for (const testsupport::Transfer& read :
         testsupport::TransfersOf(env.trace(), testsupport::FileOp::kRead, "USERFILE.DAT")) {
      // The negative case is kept apart because -1 / 1048 is 0 in C++ and would pass for a read at
      // the first record.
      int64_t at = read.position < 0 ? -1 : read.position / 1048;
      reads.push_back(std::to_string(at) + ":" + std::to_string(read.bytes / 1048));
    }
    return reads;
  }

  testsupport::DriveSandbox sandbox;
  testsupport::BbsFixture bbs;
  std::map<std::string, std::string> before;
  std::string screen;
};

TEST_F(PurgePassTest, EveryCandidateIsListedThenConfirmedAndOnlyAYesIsPurged) {
  testsupport::FaultEnv env(platform::CurrentEnv());
  // The first value of an answer asks for the purge, the second says that the operator was waited
  // for. The three answers cover a purge without a wait, a wait without a purge, and both.
  RecordingHandler handler({{true, false}, {false, true}, {true, true}}, env, screen);
  {
    // The scope ends with the pass, so the checks below run outside env.
    testsupport::ScopedEnv scoped(env);
    RunPurgePass(testsupport::SystemPathsOf(bbs), PurgeOptions{}, handler);
  }

  EXPECT_EQ(handler.calls, (std::vector<std::string>{"start 6", "confirm 2", "purge 2", "confirm 4",
                                                     "confirm 5", "purge 5", "finish"}));
  // Each candidate is handed over with its record as the file holds it,
  // its line already on the screen.
  ASSERT_EQ(handler.confirmed.size(), 3u);
  std::string listed;
  for (size_t i = 0; i < 3; ++i) {
    int32_t n = std::vector<int32_t>{2, 4, 5}[i];
    EXPECT_TRUE(handler.confirmed[i].bytes ==
                testsupport::UserRecordOf(bbs.users[static_cast<size_t>(n - 1)]).bytes)
        << n;
    // Grows by one candidate per round: the third comparison expects the lines of users 2, 4 and 5
    // and nothing between them.
    listed += testsupport::CandidateScreen(bbs, n);
    EXPECT_EQ(handler.screenAtConfirm[i], listed) << n;
  }
  // The list's cursor shape is set after the answer, before the purge.
  EXPECT_EQ(handler.cursorAtConfirm[0], 6);  // the PC's own, nothing set yet
  EXPECT_EQ(handler.cursorAtPurge, (std::vector<uint8_t>{5, 5}));
  EXPECT_EQ(platform::ScreenCursorStartByte(), 5);
  // The handler writes through the pass's user file, closed before the end.
  EXPECT_EQ(handler.lastOperationAtFinish.op, testsupport::FileOp::kClose);
  EXPECT_TRUE(handler.lastOperationAtFinish.path.ends_with("USERFILE.DAT"));
  std::string expected = testsupport::FileBytes(bbs, "USERFILE.DAT");
  // The markers go to bytes 1048 and 4192, the records of users 2 and 5. Comparing the whole file
  // also shows that user 4, answered with no, and the users who were not candidates are unchanged.
  for (int n : {2, 5}) expected.replace(static_cast<size_t>(n - 1) * 1048, 1048, 1048, 'M');
  EXPECT_TRUE(UserFile() == expected);
}

// On a ReadOnlyEnv each kind of change a purge makes is refused, with the
// run-time error stop at that change's own location, and not one byte of the
// BBS changes: neither sifter's whole pass nor any purge action on its own.
TEST_F(PurgePassTest, OnAReadOnlyEnvNoPurgeChangesAByte) {
  const bbsfiles::SystemPaths paths = testsupport::SystemPathsOf(bbs);
  const std::string logPath = bbs.dataDir + "\\SIFTER.LOG";
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* stopLine;
  };
  const std::vector<Case> cases = {
      {"the log", [&] { bbsfiles::CreateLog(logPath); }, "Runtime error 005 at 1100:0020.\r\n"},
      // Its first change would be the column header's text in the log.
      {"sifter's pass",
       [&] {
         PurgingHandler purging(paths, false);
         RunPurgePass(paths, PurgeOptions{}, purging);
       },
       "Runtime error 005 at 1100:0070.\r\n"},
      {"the user record",
       [&] {
         // Opened inside the body, so that it goes through the read-only environment. Opening
         // succeeds there; the stop comes from the change that follows.
         bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
         userFile.Open(bbs.dataDir + "\\USERFILE.DAT", 1048);
         UserRecord user = testsupport::UserRecordOf(bbs.users[1]);
         PurgeUser(paths, 2, user, userFile);
       },
       "Runtime error 005 at 1200:0070.\r\n"},
      {"the mail", [&] { MarkUserMail(paths, 2); }, "Runtime error 005 at 1300:0070.\r\n"},
      {"the votes", [&] { ClearUserVotes(paths, 2); }, "Runtime error 005 at 1600:0070.\r\n"},
      {"the index", [&] { RemoveUserIndex(paths); }, "Runtime error 005 at 1700:0090.\r\n"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the stop line found at the end belongs to this one.
    screen.clear();
    platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
    int code = -1;
    {
      testsupport::ScopedEnv scoped(readOnly);
      code = testsupport::ExitCodeOf(c.body);
    }
    // Keeps a log left open by a stopped case from reaching the next one.
    bbsfiles::CloseLogQuietly();
    // The exit code is the error number shown as 005 in the stop line.
    EXPECT_EQ(code, 5) << c.name;
    EXPECT_TRUE(screen.ends_with(c.stopLine)) << c.name << ": " << screen;
    EXPECT_TRUE(testsupport::ReadTree(sandbox.root()) == before) << c.name;
  }
}

// A record is judged from bytes read after the last wait: what the BBS
// changed while the operator was asked counts. Without a wait the block's
// bytes are used to find candidates, and each is read again by itself
// before it is handed on, so a record no longer a candidate is passed over.
TEST_F(PurgePassTest, RecordsAreJudgedFromBytesReadAfterTheLastWait) {
  for (bool waited : {true, false}) {
    SCOPED_TRACE(waited ? "waited" : "no wait");
    testsupport::InstallBbs(bbs, sandbox);  // candidates 2, 4 and 5 again
    testsupport::FaultEnv env(platform::CurrentEnv());
    // Nothing is purged in either run, so the wait is the only thing that can make the pass read
    // the block again.
    RecordingHandler handler({{false, waited}, {false, waited}, {false, waited}}, env, screen);
    handler.whileAsked = [&](int32_t n) {
      // Rewrites once, at the first candidate. User 3 becomes a candidate and user 4 stops being
      // one, both still ahead of the pass and both already in the block it has read.
      if (n != 2) return;
      Rewrite(3, true);
      Rewrite(4, false);
    };
    {
      testsupport::ScopedEnv scoped(env);
      RunPurgePass(testsupport::SystemPathsOf(bbs), PurgeOptions{}, handler);
    }
    if (waited) {
      EXPECT_EQ(handler.calls, (std::vector<std::string>{"start 6", "confirm 2", "confirm 3",
                                                         "confirm 5", "finish"}));
      // Each wait starts a new block at the next record: after user 2 the four records from
      // position 2, after user 3 the three from position 3, after user 5 the last one. User 4 gets
      // no read of its own, as the fresh block already shows it is no candidate.
      EXPECT_EQ(UserFileReads(env),
                (std::vector<std::string>{"0:6", "1:1", "2:4", "2:1", "3:3", "4:1", "5:1"}));
    } else {
      EXPECT_EQ(handler.calls,
                (std::vector<std::string>{"start 6", "confirm 2", "confirm 5", "finish"}));
      // One block serves the whole run. User 3 is missed because the old bytes show no candidate;
      // user 4 is found in them, but the read at 3 shows the change and it is dropped before
      // Confirm.
      EXPECT_EQ(UserFileReads(env), (std::vector<std::string>{"0:6", "1:1", "3:1", "4:1"}));
    }
  }
}

// A user file of more than two blocks, candidates on both sides of each
// block's edge: each visited once, in order, the blocks read whole when
// nothing waits, and after a purge a whole block from the record after it.
TEST_F(PurgePassTest, BlocksAndTheirRestsCoverEveryRecordOnce) {
  // 356 records: two blocks of 128 and a last one of 100. The candidates are users 1, 128, 129 and
  // 356.
  const int32_t size = 2 * kUserBlockRecords + 100;
  while (static_cast<int32_t>(bbs.users.size()) < size) testsupport::AddUser(bbs);
  const std::vector<int32_t> candidates = {1, kUserBlockRecords, kUserBlockRecords + 1, size};
  // Clears the candidates set up for users 2, 4 and 5, which would add reads and calls not
  // expected below.
  for (testsupport::FixtureUser& user : bbs.users) user.uploadK = 100;
  for (int32_t n : candidates) bbs.users[static_cast<size_t>(n - 1)].uploadK = -1;
  for (bool purge : {false, true}) {
    SCOPED_TRACE(purge ? "purging" : "listing");
    // Also puts the enlarged user file on disk, since the setup installed only six users.
    testsupport::InstallBbs(bbs, sandbox);
    testsupport::FaultEnv env(platform::CurrentEnv());
    RecordingHandler handler(std::vector<CandidateHandler::Answer>(4, {purge, false}), env, screen);
    {
      testsupport::ScopedEnv scoped(env);
      RunPurgePass(testsupport::SystemPathsOf(bbs), PurgeOptions{}, handler);
    }
    std::vector<std::string> confirmed;
    for (int32_t n : candidates) confirmed.push_back("confirm " + std::to_string(n));
    std::vector<std::string> calls;
    for (const std::string& call : handler.calls) {
      // The purging run has a purge call after each confirm, so only the confirms are compared and
      // one expected list serves both runs.
      if (call.starts_with("confirm")) calls.push_back(call);
    }
    EXPECT_EQ(calls, confirmed);
    const std::string b = std::to_string(kUserBlockRecords);
    const std::string b1 = std::to_string(kUserBlockRecords - 1);
    const std::string b2 = std::to_string(2 * kUserBlockRecords);
    const std::string last = std::to_string(size - 1);
    if (purge) {
      const std::string bPlus1 = std::to_string(kUserBlockRecords + 1);
      const std::string b2Plus1 = std::to_string(2 * kUserBlockRecords + 1);
      // After the purge at record 0 the next block covers 1 to 128, after the one at 127 it covers
      // 128 to 255, and after the one at 128 it covers 129 to 256. That block holds no candidate,
      // so the next starts at 257 with the 99 records left. Nothing follows the purge at 355, the
      // last record.
      EXPECT_EQ(UserFileReads(env), (std::vector<std::string>{
                                        "0:" + b, "0:1", "1:" + b, b1 + ":1", b + ":" + b, b + ":1",
                                        bPlus1 + ":" + b, b2Plus1 + ":99", last + ":1"}));
    } else {
      // Without a purge or a wait the blocks stay at 0, 128 and 256, and each candidate adds one
      // single read in between.
      EXPECT_EQ(UserFileReads(env),
                (std::vector<std::string>{"0:" + b, "0:1", b1 + ":1", b + ":" + b, b + ":1",
                                          b2 + ":100", last + ":1"}));
    }
  }
}

}  // namespace
}  // namespace purge
