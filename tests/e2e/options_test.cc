// The command-line options, through the real program, by their effect on
// who is purged.
#include <gtest/gtest.h>

#include <functional>

#include "support/clock_seconds.h"
#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

// Runs the real program in a sandbox once for each table row or scenario and compares its exit
// code, screen text, remaining files and log with what the fixture predicts. A test fills box.bbs,
// edits its users, writes it out, runs with chosen arguments and piped keys, then builds the
// expectations from that same box.bbs, so the edits have to come before Write. The first table
// covers which users an option selects, the second values that stop the run, and the third the
// answers to /PROMPT. Users are edited by zero-based index but expected by user number, so
// users[0] is user 1.
constexpr int32_t kDay = 86400;
// Distance kept from a cut-off in the last-call cases. The program runs a little after the test
// reads the clock, and three hours keep that delay from moving a user across the line.
constexpr int32_t kHours3 = 3 * 3600;

// The cut-off of /NOTCALLED=days as a 32-bit machine computes it: the
// product and the difference wrap around.
int32_t CutOff(int32_t now, int32_t days) {
  // The arithmetic is unsigned because signed overflow is undefined in C++, while unsigned wraps
  // modulo 2^32. For 50000 days the product 4,320,000,000 becomes 25,032,704 seconds.
  uint32_t product = static_cast<uint32_t>(days) * static_cast<uint32_t>(kDay);
  // Converting back to signed restores times before 1970. For 24856 days the product,
  // 2,147,558,400, is already past the signed maximum, yet the subtraction modulo 2^32 still gives
  // the exact cut-off as long as that fits 32 bits.
  return static_cast<int32_t>(static_cast<uint32_t>(now) - product);
}

// One row of the selection table: the arguments to pass, the changes that make some users match,
// and who must go as a result.
struct SelectionCase {
  const char* name;
  std::vector<std::string> args;
  // Edits the neutral users in place. It gets the test's own clock reading so that last-call times
  // can be set relative to it.
  std::function<void(std::vector<FixtureUser>& users, int32_t now)> setup;
  // User numbers, one more than the index used in setup, in ascending order because the expected
  // screen and log are built from them in sequence.
  std::vector<int32_t> purged;
};

class SelectionTest : public testing::TestWithParam<SelectionCase> {};

// Checks both directions: the listed users must be gone, and the others must be left as they were,
// since the whole file tree is compared and not just the purged records.
TEST_P(SelectionTest, PurgesExactlyTheSelectedUsers) {
  const SelectionCase& c = GetParam();
  int32_t now = support::ClockSeconds();
  Sandbox box;
  box.bbs = NeutralBbs(6, 31, now);  // six users no option selects unless a case changes them
  // Edits box.bbs itself and not a copy, because the expected screen, tree and log below are
  // derived from it.
  c.setup(box.bbs.users, now);
  box.Write();

  RunResult run = box.Run(c.args);

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, PassScreen(box.bbs, c.purged));
  // The log is left out of the tree comparison and checked on its own below. The tree helper takes
  // a set, hence the copy from the vector.
  EXPECT_TRUE(
      SameTree(box.TreeWithoutLog(), box.TreeAfterPass({c.purged.begin(), c.purged.end()})));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, c.purged));
}

using Users = std::vector<FixtureUser>;

// GoogleTest appends each case's name to the test name, so names must be unique within the table
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Options, SelectionTest,
    testing::Values(SelectionCase{"NoOptionsNobody", {}, [](Users&, int32_t) {}, {}},
                    SelectionCase{"UploadLimit",
                                  {"/ULK=100"},
                                  [](Users& u, int32_t) {
                                    // The upload limit is inclusive: 100 and 0 are selected by
                                    // /ULK=100, and 101 is not.
                                    u[0].uploadK = 100;
                                    u[1].uploadK = 101;
                                    u[2].uploadK = 0;
                                  },
                                  {1, 3}},
                    SelectionCase{"DownloadLimitIsAtLeast",
                                  {"/dlk=5000"},
                                  [](Users& u, int32_t) {
                                    // The download limit works the other way round from the upload
                                    // one: 5000 and above is selected, 4999 is not.
                                    u[0].downloadK = 4999;
                                    u[1].downloadK = 5000;
                                    u[2].downloadK = 2147483647;
                                  },
                                  {2, 3}},
                    SelectionCase{"MaxSecKeepsTheLow16Bits",
                                  {"/MAXSEC=70000"},
                                  [](Users& u, int32_t) {
                                    // An upload of -1 meets the upload limit that applies without
                                    // /ULK, which is -1 too, so the security range alone decides
                                    // who goes.
                                    for (int i = 0; i < 3; ++i) u[i].uploadK = -1;
                                    // 70000 - 65536 = 4464, which becomes the highest level in
                                    // range: 4464 and 300 are selected, 4465 is not.
                                    u[0].securityLevel = 4464;
                                    u[1].securityLevel = 4465;
                                    u[2].securityLevel = 300;
                                  },
                                  {1, 3}},
                    SelectionCase{"MinSec",
                                  {"/MINSEC=0", "/MAXSEC=49"},
                                  [](Users& u, int32_t) {
                                    for (int i = 0; i < 3; ++i) u[i].uploadK = -1;
                                    // Both ends of the range are inclusive, so 0 and 49 go. Level
                                    // -1 lies below the minimum and stays, which shows that levels
                                    // are compared as signed numbers.
                                    u[0].securityLevel = 0;
                                    u[1].securityLevel = -1;
                                    u[2].securityLevel = 49;
                                  },
                                  {1, 3}},
                    SelectionCase{"LaterOptionWins",
                                  {"/MAXSEC=10", "/MAXSEC=100", "/MAXSEC"},
                                  [](Users& u, int32_t) { u[4].uploadK = -1; },
                                  {5}},
                    SelectionCase{"PromptWithValueIsNoPrompt",
                                  {"/PROMPT=YES"},
                                  [](Users& u, int32_t) { u[1].uploadK = -1; },
                                  {2}},
                    SelectionCase{"FlagTakesTheWholeValue",
                                  {"/FLAG=A=B"},
                                  [](Users& u, int32_t) {
                                    // The value is everything after the first equals sign, so the
                                    // flags looked for are A, = and B. One match at any position
                                    // is enough, here the fourth and the 26th, and lower-case a
                                    // and b do not count.
                                    u[0].flags = "   =";
                                    u[1].flags = "a b";
                                    u[2].flags = std::string(25, ' ') + "B";
                                    u[3].flags = "CDE";
                                  },
                                  {1, 3}},
                    SelectionCase{"FlagIsUpperCasedAndMatchedExactly",
                                  {"/flag=xz"},
                                  [](Users& u, int32_t) {
                                    // The option's letters become XZ but the user's flags are not
                                    // changed, so X and Z match while x and z do not.
                                    u[0].flags = "X";
                                    u[1].flags = "x";
                                    u[2].flags = "  Z";
                                    u[3].flags = "z y";
                                  },
                                  {1, 3}},
                    SelectionCase{"PostCallRatioTenth",
                                  {"/PCR=0.1"},
                                  [](Users& u, int32_t) {
                                    u[0].postCount = 1;  // 0.1 against the float 0.100000001
                                    u[1].postCount = 1;
                                    // 1 post in 9 calls is 0.111, above the limit.
                                    u[1].callCount = 9;
                                    u[2].postCount = 0;
                                    u[3].postCount = 0;  // no calls: no ratio
                                    u[3].callCount = 0;
                                  },
                                  {1, 3}},
                    SelectionCase{"SevenInTenAboveTheFloatOfPoint7",
                                  {"/PCR=0.7"},
                                  [](Users& u, int32_t) { u[0].postCount = 7; },
                                  {}},
                    SelectionCase{"ThreeInTenBelowTheFloatOfPoint3",
                                  {"/PCR=0.3"},
                                  [](Users& u, int32_t) { u[0].postCount = 3; },
                                  {1}},
                    SelectionCase{"UpDownRatio",
                                  {"/UDR=0.5"},
                                  [](Users& u, int32_t) {
                                    // 500 K up against 1000 K down is exactly 0.5, which a float
                                    // holds without rounding, so equality selects; 501 K gives
                                    // 0.501 and does not.
                                    u[0].uploadK = 500;
                                    u[1].uploadK = 501;
                                    u[2].uploadK = 0;  // nothing downloaded: no ratio
                                    u[2].downloadK = 0;
                                    u[3].uploadK = 1;
                                    u[3].downloadK = 2;
                                  },
                                  {1, 4}},
                    SelectionCase{"NotCalledZeroIsNotLaterThanNow",
                                  {"/NOTCALLED=0"},
                                  [](Users& u, int32_t now) {
                                    // With zero days the cut-off is the present moment: a call in
                                    // the past is selected, one in the future is not, and the
                                    // lowest 32-bit time counts as long past.
                                    u[0].lastCallTime = now - kHours3;
                                    u[1].lastCallTime = now + kHours3;
                                    u[2].lastCallTime = -2147483647 - 1;
                                  },
                                  {1, 3}},
                    SelectionCase{"NotCalledThirtyDays",
                                  {"/NOTCALLED=30"},
                                  [](Users& u, int32_t now) {
                                    u[0].lastCallTime = now - 30 * kDay + kHours3;
                                    u[1].lastCallTime = now - 30 * kDay - kHours3;
                                  },
                                  {2}},
                    SelectionCase{"NotCalledProductWraps",
                                  {"/NOTCALLED=24856"},
                                  [](Users& u, int32_t now) {
                                    u[0].lastCallTime = CutOff(now, 24856) - kHours3;
                                    u[1].lastCallTime = CutOff(now, 24856) + kHours3;
                                  },
                                  {1}},
                    // Exact arithmetic would put the cut-off below every 32-bit value;
                    // wrapped, it lies some 290 days back.
                    SelectionCase{"NotCalledDifferenceWraps",
                                  {"/NOTCALLED=50000"},
                                  [](Users& u, int32_t now) {
                                    u[0].lastCallTime = CutOff(now, 50000) + kHours3;
                                    u[1].lastCallTime = CutOff(now, 50000) - kHours3;
                                  },
                                  {2}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// A value that can't be read stops the run before the pass: the message
// with the argument as typed, exit code 0, no BBS file changed.
struct BadOptionCase {
  const char* name;
  std::vector<std::string> args;
  // The one argument the message must quote, with its letter case kept, even when args holds
  // several.
  std::string shown;
};

class BadOptionTest : public testing::TestWithParam<BadOptionCase> {};

// Expects the output to end with the error line and the log to hold nothing past its title, so a
// bad value has to be found before any user is looked at.
TEST_P(BadOptionTest, StopsWithTheArgumentAsTyped) {
  const BadOptionCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(3, 32);
  // Gives the run somebody to purge. Without a candidate, unchanged files would not prove that the
  // pass was stopped.
  MakeCandidate(box.bbs.users[0]);
  box.Write();
  auto before = box.TreeWithoutLog();

  RunResult run = box.Run(c.args);

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, TitleScreen() + "*** ERROR: Parameter format incorrect - " + c.shown + "\n");
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), before));
  EXPECT_EQ(box.Log(), TitleLog());
}

// The cases include a bad value after a good one, a fraction where a whole number is needed, and a
// real number too large to be read at all.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptionTest,
    testing::Values(BadOptionCase{"LowerCaseLetters", {"/maxsec=abc"}, "/maxsec=abc"},
                    BadOptionCase{"EmptyValue", {"/MAXSEC="}, "/MAXSEC="},
                    BadOptionCase{"StopsAtTheFirst", {"/MAXSEC=X", "/PROMPT"}, "/MAXSEC=X"},
                    BadOptionCase{"AfterGoodOnes", {"/ULK=5", "/NotCalled=1.5"}, "/NotCalled=1.5"},
                    BadOptionCase{"SuffixAfterNumber", {"/ulk=10k"}, "/ulk=10k"},
                    BadOptionCase{"RealBeyondRange", {"/PCR=1E5000"}, "/PCR=1E5000"}),
    [](const testing::TestParamInfo<BadOptionCase>& info) { return std::string(info.param.name); });

// A ratio too large for a 32-bit float ends the run with error 205.
// A word sifter ignores that looks like an option is ignored, as designed:
// /PROMTP leaves the run unasked, and the purge goes ahead. After the run's
// summary the hints name it with what was probably meant; a word that does
// not look like an option is ignored silently.
TEST(OptionsTest, IgnoredOptionLikeWordsAreNamedInTheHints) {
  Sandbox box;
  box.bbs = MakeBbs(3, 33);
  MakeCandidate(box.bbs.users[1]);
  box.Write();

  // /ULK=-1 is a genuine option with a negative value, so it must not be taken for an ignored
  // word.
  RunResult run = box.Run({"/PROMTP", "-x", "junk", "/ULK=-1"});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, PassScreen(box.bbs, {2}));
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({2})));
  // Standard error is compared whole, so a hint about junk or /ULK=-1 would fail the test.
  EXPECT_EQ(
      run.err,
      EndedRunSummary(box, 1) +
          "sifter: ignored /PROMTP, which is no option of sifter's (perhaps /PROMPT was meant)\n"
          "sifter: ignored -x, which is no option of sifter's\n");
}

// 1E39 and -4E38 can be read as numbers but exceed the float limit of about 3.4E38 in size. That
// is a runtime error, unlike 1E5000, which gets the parameter message and exit code 0.
TEST(OptionsTest, RatioBeyondFloatRangeIsRuntimeError205) {
  for (const char* arg : {"/PCR=1E39", "/udr=-4E38"}) {
    SCOPED_TRACE(arg);
    Sandbox box;
    box.bbs = MakeBbs(3, 33);
    MakeCandidate(box.bbs.users[0]);
    box.Write();
    auto before = box.TreeWithoutLog();

    RunResult run = box.Run({arg});

    EXPECT_EQ(run.exitCode, 205) << run.out;
    // rfind from position 0 can match only at the start, so this asks whether the output begins
    // with the title screen.
    ASSERT_EQ(run.out.rfind(TitleScreen(), 0), 0u) << run.out;
    EXPECT_TRUE(HasRuntimeErrorLine(run.out, 205)) << run.out;
    EXPECT_TRUE(SameTree(box.TreeWithoutLog(), before));
    EXPECT_EQ(box.Log(), TitleLog());
  }
}

// /PROMPT with the answers piped in, one byte a key. Candidates are users
// 1, 3 and 4 of five.
struct PromptCase {
  const char* name;
  // A std::string and not a C string, because one case pipes in a zero byte.
  std::string keys;
  std::vector<std::string> answers;  // the answer shown for each candidate asked
  std::vector<int32_t> purged;
  // 0 when the pass finishes, 255 when the input ends while a question is still open.
  int exitCode;
};

class PromptTest : public testing::TestWithParam<PromptCase> {};

// The line form of a /PROMPT run: each candidate's line, the question with
// the answer shown, and for a yes the candidate's line again with its check
// mark in column 1: the same line, its trailing space (an empty flag
// field's) included, with the mark for its first space.
std::string PromptScreen(const BbsFixture& bbs, const std::vector<int32_t>& candidates,
                         const std::vector<std::string>& answers, bool finished) {
  std::string screen = TitleScreen() + HeaderScreen();
  // Loops over the answers and not the candidates: after a break there are fewer answers, and
  // later candidates must not appear on the screen.
  for (size_t i = 0; i < answers.size(); ++i) {
    std::string line = CandidateScreen(bbs, candidates[i]);
    screen += line + "     Delete this user? (Yes/No/Enter=Yes): " + answers[i] + "\n";
    // The mark is one column wide but several bytes in UTF-8, so it is put in front of the line
    // without its first character instead of being written over one byte.
    if (answers[i] == "Yes") screen += Utf8FromCp437("\xFB") + line.substr(1);
  }
  return finished ? screen + ClosingScreen() : screen;
}

TEST_P(PromptTest, PurgesTheConfirmedOnly) {
  const PromptCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(5, 34);
  for (int i : {0, 2, 3}) MakeCandidate(box.bbs.users[i]);
  box.Write();

  RunResult run = box.Run({"/Prompt"}, c.keys);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  // A break stops before USERFILE.IDX is removed.
  EXPECT_TRUE(SameTree(
      box.TreeWithoutLog(),
      c.exitCode == 0 ? box.TreeAfterPass({c.purged.begin(), c.purged.end()})
                      : ExpectedTree(box.bbs, box.root(), {c.purged.begin(), c.purged.end()})));
  // Users confirmed before a break stay purged and logged, so the expected log is built the same
  // way for both exit codes.
  EXPECT_EQ(box.Log(), PassLog(box.bbs, c.purged));

  EXPECT_EQ(run.out, PromptScreen(box.bbs, {1, 3, 4}, c.answers, c.exitCode == 0));
}

// Keys that are no answer are skipped while the question waits. In OtherKeysWait, x, newline,
// space and 1 pass before N; escape and q before n; and the zero byte before y, giving No, No,
// Yes. The length 10 is given because the constructor would otherwise stop at the zero byte. Enter
// is the carriage return, so the newline in EndOfInputBreaks answers nothing and user 3's question
// meets the end of the input.
INSTANTIATE_TEST_SUITE_P(
    Answers, PromptTest,
    testing::Values(
        PromptCase{"YesNoYes", "yNY", {"Yes", "No", "Yes"}, {1, 4}, 0},
        PromptCase{"EnterIsYes", "\r\rn", {"Yes", "Yes", "No"}, {1, 3}, 0},
        PromptCase{
            "OtherKeysWait", std::string("x\n 1N\x1bqn\0y", 10), {"No", "No", "Yes"}, {4}, 0},
        PromptCase{"EndOfInputBreaks", "y\n", {"Yes", "^C"}, {1}, 255},
        PromptCase{"NoInputAtAll", "", {"^C"}, {}, 255}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

// More candidates than the 20-row list window holds: the window scrolls
// under the questions, and each check mark still lands on its own line.
TEST(OptionsTest, PromptsWhileTheListScrolls) {
  Sandbox box;
  box.bbs = MakeBbs(30, 35);
  std::vector<int32_t> candidates;
  std::vector<std::string> answers;
  std::string keys;
  for (int32_t n = 1; n <= 30; ++n) {
    // Leaving out every fifth user makes 24 candidates of the 30, more than the window's 20 rows,
    // with gaps in the user numbers.
    if (n % 5 == 0) continue;
    MakeCandidate(box.bbs.users[n - 1]);
    candidates.push_back(n);
    // Answer and key follow the same rule and must stay in step: multiples of three are refused,
    // which makes 8 No and 16 Yes.
    answers.push_back(n % 3 == 0 ? "No" : "Yes");
    keys += n % 3 == 0 ? 'n' : 'y';
  }
  box.Write();

  RunResult run = box.Run({"/PROMPT"}, keys);

  // The same users in two forms: a set for the file tree, and a vector in pass order for the log.
  std::set<int32_t> purged;
  std::vector<int32_t> logged;
  for (int32_t n : candidates) {
    if (n % 3 == 0) continue;
    purged.insert(n);
    logged.push_back(n);
  }
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass(purged)));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, logged));
  EXPECT_EQ(run.out, PromptScreen(box.bbs, candidates, answers, true));
}

}  // namespace
}  // namespace e2e
