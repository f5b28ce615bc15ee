// sifter-preview through the real programs: it lists exactly the users that
// sifter then purges with the same options, it leaves every file of the BBS
// as it was (bytes and times), and it stops as sifter stops.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "support/clock_seconds.h"
#include "tests/e2e/sifter_e2e.h"
#include "testsupport/child_process.h"

namespace e2e {
namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kHours3 = 3 * 3600;

RunResult Preview(const Sandbox& box, const std::vector<std::string>& args) {
  return RunProgram({SIFTER_PREVIEW_PROGRAM, args, box.CurrentDir(), box.environment, {}});
}

// The user numbers of the candidate lines in the preview's line form.
std::vector<int32_t> ListedUsers(const std::string& out) {
  std::vector<int32_t> listed;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("     #", 0) == 0) listed.push_back(std::stoi(line.substr(6)));
  }
  return listed;
}

// sifter as the command the preview shows starts it: the sandbox's PATH
// holds only the system's folders, so by its full path (on Windows as the
// program's own name for it, in the command prompt's form).
std::string SifterInCommand() {
#ifdef _WIN32
  return fs::absolute(fs::path(SIFTER_PROGRAM)).make_preferred().string();
#else
  return SIFTER_PROGRAM;
#endif
}

// The command the preview shows for a run in the sandbox: from its current
// folder, with its drive C: mapped and its journal's folder, sifter by its
// full path and the words (each needing no quotes) that sifter acts on, in
// rows of at most 79 columns: a row that would be longer ends in " \" and
// the next goes on, indented by two.
// On Windows the same in the command prompt's words: "cd /d" and a " ^" at
// the end of the cd line, set "SIFTER_DRIVE_C=..." && and set
// "SIFTER_JOURNAL=..." &&, and " ^" ending a row that goes on.
std::string CommandOf(const Sandbox& box, const std::vector<std::string>& optionWords) {
  const std::string journal = box.environment.at("SIFTER_JOURNAL");
#ifdef _WIN32
  std::string command = "cd /d " + box.CurrentDir().string() + " && ^\n";
  std::vector<std::string> words = {
      "set \"SIFTER_DRIVE_C=" + DriveCRoot(box.root()).string() + "\" &&",
      "set \"SIFTER_JOURNAL=" + journal + "\" &&"};
  const std::string continuation = " ^\n";
#else
  std::string command = "cd " + box.CurrentDir().string() + " &&\n";
  std::vector<std::string> words = {"SIFTER_DRIVE_C=" + DriveCRoot(box.root()).string(),
                                    "SIFTER_JOURNAL=" + journal};
  const std::string continuation = " \\\n";
#endif
  words.push_back(SifterInCommand());
  words.insert(words.end(), optionWords.begin(), optionWords.end());
  std::string row = words.front();
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (row != " " && row.size() + 1 + word.size() + 2 > 79) {
      command += row + continuation;
      row = " ";
    }
    row += " " + word;
  }
  return command + row;
}

// The line that names the host's files the list was read from.
std::string FilesReadLine(const Sandbox& box) {
  return SummaryRows("Read " + box.Host("SYSPATHS.CFG").string() + " and " +
                     box.Host("USERFILE.DAT").string() + ".");
}

// Whether sifter ignores a word of the command line that looks like an
// option (it begins with "/" or "-"): its name (the word up to its first
// "=", upper-cased) is none of sifter's options. The preview then ends with
// 64.
bool IgnoresAnOptionLikeWord(const std::vector<std::string>& args) {
  const std::set<std::string> names = {"/PROMPT", "/MAXSEC=", "/MINSEC=", "/NOTCALLED=", "/ULK=",
                                       "/DLK=",   "/PCR=",    "/UDR=",    "/FLAG="};
  for (const std::string& arg : args) {
    std::istringstream split(arg);
    for (std::string word; split >> word;) {
      std::string name =
          word.substr(0, word.find('=') == std::string::npos ? word.size() : word.find('=') + 1);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if ((word[0] == '/' || word[0] == '-') && names.count(name) == 0) return true;
    }
  }
  return false;
}

// The row below a listed user's line that says which rules selected it:
// from column 13 a corner, then the reasons.
const std::string kReasonStart = std::string(12, ' ') + "\u2514 ";
std::string ReasonScreen(const std::string& reasons) { return kReasonStart + reasons + "\n"; }

// A listed user and the reasons the preview gives for it.
struct Listed {
  int32_t n;
  std::string why;
};

// The reasons for a user that the default options select: only a negative
// upload count in these fixtures, and with it the up/down ratio when a
// single K was downloaded (then the ratio is the upload count itself).
Listed ByDefaults(const BbsFixture& bbs, int32_t n) {
  const FixtureUser& user = bbs.users.at(n - 1);
  EXPECT_LE(user.uploadK, -1) << "user " << n << " is no candidate of the defaults";
  std::string why = "/ULK: " + std::to_string(user.uploadK) + " KB up";
  if (user.downloadK == 1) why += ", /UDR: " + std::to_string(user.uploadK) + ".00";
  EXPECT_TRUE(user.downloadK > 0 && user.downloadK < 2147483647 && user.postCount >= 0) << n;
  return {n, why};
}

std::vector<Listed> ByDefaults(const BbsFixture& bbs, const std::vector<int32_t>& users) {
  std::vector<Listed> listed;
  for (int32_t n : users) listed.push_back(ByDefaults(bbs, n));
  return listed;
}

// Everything the preview shows after a normal run: sifter's title, header
// and candidate lines, each followed by its reasons, a blank line, the
// counts, the files read, a line for each warning (wrapped), the command
// and what follows it (the reason of an exit code 64).
std::string PreviewScreen(const Sandbox& box, const std::vector<Listed>& listed, int32_t records,
                          const std::string& command, const std::vector<std::string>& warnings = {},
                          const std::string& last = "") {
  std::string screen = TitleScreen() + HeaderScreen();
  for (const Listed& user : listed) {
    screen += CandidateScreen(box.bbs, user.n) + ReasonScreen(user.why);
  }
  screen += "\n" + std::to_string(listed.size()) + " of " + std::to_string(records) +
            " users selected.\n" + FilesReadLine(box);
  // First the users a sysop rarely means: user 1, then those at level 255.
  std::string level255;
  for (const Listed& user : listed) {
    const FixtureUser& record = box.bbs.users.at(user.n - 1);
    if (user.n == 1) {
      screen += SummaryRows(
          std::string("*** Warning: the list holds user #1, the first record of the user file") +
          (record.securityLevel == 255 ? ", at level 255" : "") + ": on most BBSes the sysop.");
    } else if (record.securityLevel == 255) {
      level255 += (level255.empty() ? "#" : ", #") + std::to_string(user.n);
    }
  }
  if (!level255.empty()) {
    screen += SummaryRows(std::string("*** Warning: the list holds ") +
                          (level255.find(',') == std::string::npos ? "a user" : "users") +
                          " at level 255, the sysop's level: " + level255 + ".");
  }
  for (const std::string& warning : warnings) screen += SummaryRows("*** Warning: " + warning);
  if (!listed.empty()) screen += "To purge them:\n" + command + "\n";
  if (!last.empty()) screen += SummaryRows(last);
  return screen;
}

// What a run can change about an entry of the tree, files and directories
// alike: a new or removed entry changes its directory's times.
#ifdef _WIN32
struct Stamp {
  std::string bytes;
  DWORD attributes;
  uint64_t size;
  uint64_t written, created;  // FILETIME's 100 ns steps
  bool operator==(const Stamp&) const = default;
};

uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Windows: the attributes, the size, the last write and creation times.
std::map<std::string, Stamp> Stamps(const fs::path& root) {
  std::map<std::string, Stamp> stamps;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    WIN32_FILE_ATTRIBUTE_DATA info = {};
    EXPECT_TRUE(GetFileAttributesExW(entry.path().wstring().c_str(), GetFileExInfoStandard, &info));
    Stamp stamp{"", info.dwFileAttributes,
                (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                Ticks(info.ftLastWriteTime), Ticks(info.ftCreationTime)};
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) stamp.bytes = ReadBytes(entry.path());
    stamps[TreeKey(root, entry.path())] = stamp;
  }
  return stamps;
}
#else
struct Stamp {
  std::string bytes;
  mode_t mode;
  off_t size;
  int64_t mtimeSec, mtimeNsec, ctimeSec, ctimeNsec;
  bool operator==(const Stamp&) const = default;
};

std::map<std::string, Stamp> Stamps(const fs::path& root) {
  std::map<std::string, Stamp> stamps;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info = {};
    EXPECT_EQ(lstat(entry.path().c_str(), &info), 0);
    Stamp stamp{"",
                info.st_mode,
                info.st_size,
                info.st_mtim.tv_sec,
                info.st_mtim.tv_nsec,
                info.st_ctim.tv_sec,
                info.st_ctim.tv_nsec};
    if (S_ISREG(info.st_mode)) stamp.bytes = ReadBytes(entry.path());
    stamps[TreeKey(root, entry.path())] = stamp;
  }
  return stamps;
}

#endif

testing::AssertionResult SameStamps(const std::map<std::string, Stamp>& after,
                                    const std::map<std::string, Stamp>& before) {
  std::string problems;
  for (const auto& [key, stamp] : before) {
    auto it = after.find(key);
    if (it == after.end()) {
      problems += "\n  missing: " + key;
    } else if (!(it->second == stamp)) {
      problems += "\n  changed: " + key;
    }
  }
  for (const auto& [key, stamp] : after) {
    if (before.count(key) == 0) problems += "\n  new: " + key;
  }
  if (problems.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the tree changed:" << problems;
}

// The preview first, then sifter with the same options (without /PROMPT):
// the preview changed nothing, listed the same candidate lines sifter shows,
// and sifter purged exactly the listed users.
std::vector<int32_t> ExpectPreviewThenPurgeAgree(Sandbox& box,
                                                 const std::vector<std::string>& previewArgs,
                                                 const std::vector<std::string>& sifterArgs) {
  auto before = Stamps(box.root());
  RunResult preview = Preview(box, previewArgs);
  EXPECT_TRUE(SameStamps(Stamps(box.root()), before));
  std::vector<int32_t> listed = ListedUsers(preview.out);
  // The report for scripts lists the same users.
  std::vector<std::string> jsonArgs = previewArgs;
  jsonArgs.push_back("--json");
  RunResult report = Preview(box, jsonArgs);
  EXPECT_EQ(report.exitCode, preview.exitCode);
  nlohmann::json document = nlohmann::json::parse(report.out, nullptr, false);
  std::vector<int32_t> reported;
  if (!document.is_discarded()) {
    for (const nlohmann::json& user : document["users"]) reported.push_back(user["userNumber"]);
  }
  EXPECT_EQ(reported, listed) << report.out;

  RunResult sifter = box.Run(sifterArgs);

  // sifter's exit code, but where sifter would end normally while ignoring
  // a word that looks like an option.
  int expected =
      sifter.exitCode == 0 && IgnoresAnOptionLikeWord(previewArgs) ? 64 : sifter.exitCode;
  EXPECT_EQ(preview.exitCode, expected) << preview.out << sifter.out;
  EXPECT_EQ(preview.err, "");
  std::string closing = ClosingScreen();
  if (sifter.exitCode != 0 || sifter.out.size() < closing.size() ||
      sifter.out.substr(sifter.out.size() - closing.size()) != closing) {
    EXPECT_EQ(preview.out, sifter.out);  // a stop: the same screen
    return listed;
  }
  std::string sifterList = sifter.out.substr(0, sifter.out.size() - closing.size());
  // The preview's lines are sifter's, each candidate's followed by its
  // reasons.
  std::string withoutReasons;
  std::istringstream lines(preview.out);
  bool candidate = false;
  for (std::string line; std::getline(lines, line);) {
    bool reason = line.rfind(kReasonStart, 0) == 0;
    EXPECT_EQ(reason, candidate) << "a candidate line without its reasons, or reasons alone:\n"
                                 << preview.out;
    candidate = line.rfind("     #", 0) == 0;
    if (!reason) withoutReasons += line + "\n";
  }
  EXPECT_EQ(withoutReasons.substr(0, sifterList.size() + 1), sifterList + "\n");
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({listed.begin(), listed.end()})));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, listed));
  return listed;
}

// Ten users that only the options below select, each by one criterion.
BbsFixture OptionsBbs(int32_t now) {
  BbsFixture bbs = NeutralBbs(10, 41, now);
  auto& u = bbs.users;
  u[0].securityLevel = 10;
  u[0].lastCallTime = now - 400 * kDay;
  u[1].securityLevel = 20;
  u[1].uploadK = 40;
  u[2].securityLevel = 15;
  u[2].downloadK = 5000;
  u[3].postCount = 3;
  u[4].flags = "  B";
  u[5].flags = "xb";
  u[5].lastCallTime = now - 100 * kDay;
  u[6].uploadK = -1;  // the one user the default options select
  u[7].securityLevel = 0;
  u[7].uploadK = -1;
  u[8].securityLevel = 255;
  u[8].flags = "B";
  u[9].securityLevel = 100;
  u[9].callCount = 0;
  u[9].postCount = -5;
  u[9].downloadK = 0;
  return bbs;
}

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<Listed> listed;
  std::vector<std::string> optionWords;  // of args, those sifter acts on
  std::vector<std::string> warnings = {};
  int exitCode = 0;
  std::string last = "";  // the line below the command
};

class PreviewOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(PreviewOptionsTest, ListsExactlyWhomSifterThenPurges) {
  const OptionCase& c = GetParam();
  Sandbox box;
  box.bbs = OptionsBbs(support::ClockSeconds());
  box.Write();
  std::vector<std::string> previewArgs = c.args;
  previewArgs.push_back("/Prompt");  // accepted, and nobody is asked

  RunResult preview = Preview(box, previewArgs);
  EXPECT_EQ(preview.exitCode, c.exitCode);
  std::vector<std::string> shown = c.optionWords;
  shown.push_back("/Prompt");
  EXPECT_EQ(preview.out,
            PreviewScreen(box, c.listed, 10, CommandOf(box, shown), c.warnings, c.last));

  std::vector<int32_t> listed = ExpectPreviewThenPurgeAgree(box, previewArgs, c.args);
  std::vector<int32_t> expected;
  for (const Listed& user : c.listed) expected.push_back(user.n);
  EXPECT_EQ(listed, expected);
}

// User 7's reason: the default /ULK=-1 matches its -1 K uploaded.
const std::string kUp = "/ULK: -1 KB up";

INSTANTIATE_TEST_SUITE_P(
    Options, PreviewOptionsTest,
    testing::Values(
        OptionCase{"Defaults", {}, {{7, kUp}}, {}},
        OptionCase{"NotCalled365",
                   {"/NOTCALLED=365"},
                   {{1, "/NOTCALLED: 400 days"}, {7, kUp}},
                   {"/NOTCALLED=365"}},
        OptionCase{"NotCalled0LowerCase",
                   {"/notcalled=0"},
                   {{1, "/NOTCALLED: 400 days"}, {6, "/NOTCALLED: 100 days"}, {7, kUp}},
                   {"/notcalled=0"}},
        OptionCase{"SecurityRange",
                   {"/MAXSEC=20", "/MINSEC=10", "/ULK=5000"},
                   {{1, "/ULK: 5000 KB up"}, {2, "/ULK: 40 KB up"}, {3, "/ULK: 5000 KB up"}},
                   {"/MAXSEC=20", "/MINSEC=10", "/ULK=5000"}},
        OptionCase{"UploadLimit", {"/ULK=50"}, {{2, "/ULK: 40 KB up"}, {7, kUp}}, {"/ULK=50"}},
        OptionCase{
            "DownloadLimit", {"/DLK=1001"}, {{3, "/DLK: 5000 KB down"}, {7, kUp}}, {"/DLK=1001"}},
        OptionCase{
            "PostCallAtTheFloatOf03", {"/PCR=0.3"}, {{4, "/PCR: 0.30"}, {7, kUp}}, {"/PCR=0.3"}},
        OptionCase{"PostCallJustBelow", {"/PCR=0.299"}, {{7, kUp}}, {"/PCR=0.299"}},
        // User 7's -1 K up in 1000 K down: a ratio of -0.001, shown rounded.
        OptionCase{"UpDownRatio",
                   {"/UDR=0.5"},
                   {{2, "/UDR: 0.04"}, {7, kUp + ", /UDR: -0.00"}},
                   {"/UDR=0.5"}},
        OptionCase{"FlagsCaseSensitive", {"/FLAG=BX"}, {{5, "/FLAG: B"}, {7, kUp}}, {"/FLAG=BX"}},
        OptionCase{"FlagUpperCased", {"/flag=b"}, {{5, "/FLAG: B"}, {7, kUp}}, {"/flag=b"}},
        OptionCase{
            "EmptyRange", {"/MINSEC=300", "/MAXSEC=200"}, {}, {"/MINSEC=300", "/MAXSEC=200"}},
        OptionCase{"WordsOfOneArgumentAndAnIgnoredOne",
                   {"/ULK=100 /FLAG=A", "junk"},
                   {{2, "/ULK: 40 KB up"}, {7, kUp}},
                   {"/ULK=100", "/FLAG=A"},
                   {"sifter ignores junk."}},
        // 70000 keeps its low 16 bits, 4464, which takes in user 9 at the
        // sysop's level: both warned about.
        OptionCase{"MaxSecLow16Bits",
                   {"/MAXSEC=70000", "/FLAG=B"},
                   {{5, "/FLAG: B"}, {7, kUp}, {9, "/FLAG: B"}},
                   {"/MAXSEC=70000", "/FLAG=B"},
                   {"/MAXSEC=70000 is taken as /MAXSEC=4464: sifter keeps 16 bits of a security "
                    "level, so a value outside -32768 to 32767 wraps."}},
        OptionCase{"LaterOptionWins",
                   {"/MAXSEC=100", "/MAXSEC=12", "/ULK=99999"},
                   {{1, "/ULK: 5000 KB up"}},
                   {"/MAXSEC=100", "/MAXSEC=12", "/ULK=99999"},
                   {"sifter takes the later /MAXSEC=12, not /MAXSEC=100 (of an option given "
                    "twice, the later one wins)."}},
        // Words sifter ignores, each warned about with the option probably
        // meant, and left out of the command: "/PROMPT=yes" would purge
        // unasked, and "/PROMTP" too.
        OptionCase{"MistypedOptions",
                   {"/PROMTP", "/NOTCALED=365", "/PROMPT=yes", "PROMPT", "/ulk", "--help"},
                   {{7, kUp}},
                   {},
                   {"sifter ignores /PROMTP (perhaps /PROMPT was meant).",
                    "sifter ignores /NOTCALED=365 (perhaps /NOTCALLED=365 was meant).",
                    "sifter ignores /PROMPT=yes (perhaps /PROMPT was meant).",
                    "sifter ignores PROMPT (perhaps /PROMPT was meant).",
                    "sifter ignores /ulk (perhaps /ULK=kilobytes was meant).",
                    "sifter ignores --help (only alone does it show the usage)."},
                   64,
                   "sifter-preview ends with exit code 64, as sifter would ignore /PROMTP, "
                   "/NOTCALED=365, /PROMPT=yes, /ulk and --help: mend the command line, then "
                   "preview again."}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

template <typename T>
T Pick(std::mt19937& random, const std::vector<T>& choices) {
  return choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)];
}

// A random BBS of users whose fields lie on and around every limit below.
// Last calls lie three hours off whole days, so the seconds between the two
// runs never move a user across a days limit.
BbsFixture RandomBbs(uint32_t seed, int32_t now) {
  std::mt19937 random(seed);
  BbsFixture bbs = MakeBbs(std::uniform_int_distribution<int>(0, 25)(random), seed);
  for (FixtureUser& user : bbs.users) {
    user.securityLevel = Pick<int16_t>(random, {-5, 0, 1, 2, 10, 50, 100, 254, 255, 300});
    user.uploadK = Pick<int32_t>(random, {-1, 0, 1, 50, 100, 5000, 2147483647});
    user.downloadK = Pick<int32_t>(random, {-1, 0, 1, 100, 1000, 2147483647});
    user.callCount = Pick<int32_t>(random, {-1, 0, 1, 3, 10, 100});
    user.postCount = Pick<int32_t>(random, {-2, 0, 1, 3, 10, 250});
    user.flags = "";
    for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
      user.flags += Pick<char>(random, {'A', 'B', 'C', 'a', 'b', ' ', '1'});
    }
    int32_t days = Pick<int32_t>(random, {-10, 0, 1, 30, 365, 400, 730, 1000});
    user.lastCallTime = now - days * kDay + Pick<int32_t>(random, {-kHours3, kHours3});
  }
  bbs.userFileInCurrentDir = random() % 4 == 0;
  bbs.userIndex =
      Pick<IndexPlace>(random, {IndexPlace::kNone, IndexPlace::kDataDir, IndexPlace::kBoth});
  if (random() % 3 == 0) bbs.oldLog = "an earlier run's log\r\n";
  return bbs;
}

// Random options, in random letter case, some repeated, some ignored.
std::vector<std::string> RandomOptions(std::mt19937& random) {
  const std::vector<std::vector<std::string>> kinds = {
      {"/MAXSEC=254", "/MAXSEC=100", "/MAXSEC=10", "/MAXSEC=65535"},
      {"/MINSEC=1", "/MINSEC=0", "/MINSEC=50", "/MINSEC=-10"},
      {"/NOTCALLED=0", "/NOTCALLED=1", "/NOTCALLED=30", "/NOTCALLED=365", "/NOTCALLED=730"},
      {"/ULK=0", "/ULK=50", "/ULK=100", "/ULK=-1"},
      {"/DLK=1", "/DLK=100", "/DLK=1000", "/DLK=2147483647"},
      {"/PCR=0.3", "/PCR=1", "/PCR=0", "/PCR=1E-3"},
      {"/UDR=0.5", "/UDR=1", "/UDR=0.01"},
      {"/FLAG=A", "/FLAG=BC", "/FLAG=a", "/FLAG="},
      {"ignored", "/MAXSEC", "/PROMPT=YES", "/ULK 5"},
  };
  std::vector<std::string> args;
  for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
    std::string option = Pick(random, Pick(random, kinds));
    for (char& c : option) {
      if (random() % 2 == 0) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    args.push_back(option);
  }
  return args;
}

TEST(PreviewRandomTest, RandomBbssAndOptionsListWhomSifterPurges) {
  int32_t now = support::ClockSeconds();
  int nonEmpty = 0;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Sandbox box;
    box.bbs = RandomBbs(seed, now);
    box.Write();
    std::mt19937 random(seed * 7919);
    std::vector<std::string> args = RandomOptions(random);
    std::vector<std::string> previewArgs = args;
    if (random() % 2 == 0) {
      previewArgs.insert(previewArgs.begin() + static_cast<long>(random() % (args.size() + 1)),
                         "/PROMPT");
    }
    if (!ExpectPreviewThenPurgeAgree(box, previewArgs, args).empty()) ++nonEmpty;
  }
  // The comparison means something only when lists are not all empty.
  EXPECT_GE(nonEmpty, 10);
}

// The ways of finding the BBS under which the preview must leave every
// entry of the tree as it was: bytes, modes and times.
struct UnchangedCase {
  const char* name;
  IndexPlace index;
  bool oldLog;
  bool readOnly;  // every file without write permission
  bool userFileInCurrentDir;
};

class PreviewChangesNothingTest : public testing::TestWithParam<UnchangedCase> {};

TEST_P(PreviewChangesNothingTest, EveryFileKeepsItsBytesAndTimes) {
  const UnchangedCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(8, 51);
  box.bbs.userIndex = c.index;
  box.bbs.userFileInCurrentDir = c.userFileInCurrentDir;
  if (c.oldLog) box.bbs.oldLog = "the log of an earlier run\r\n";
  MakeCandidate(box.bbs.users[2]);
  MakeCandidate(box.bbs.users[7]);
  box.Write();
  if (c.readOnly) {
    for (const auto& entry : fs::recursive_directory_iterator(box.root())) {
      if (entry.is_regular_file()) {
        ASSERT_EQ(chmod(entry.path().string().c_str(), 0444), 0);
      }
    }
  }
  auto before = Stamps(box.root());

  RunResult run = Preview(box, {"/PROMPT"});

  EXPECT_TRUE(SameStamps(Stamps(box.root()), before));
  if (c.readOnly) {
    // sifter opens SYSPATHS.CFG for writing too and stops there with 5: the
    // preview says so, and ends with sifter's exit code.
    EXPECT_EQ(run.exitCode, 5) << run.out;
    EXPECT_NE(run.out.find("*** Error: sifter stops at its start: Runtime error 005 at 1000:0010."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("sifter would end with exit code 5:"), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out,
              PreviewScreen(box, ByDefaults(box.bbs, {3, 8}), 8, CommandOf(box, {"/PROMPT"})));
  }
  if (!c.oldLog) {
    EXPECT_FALSE(fs::exists(box.Host("SIFTER.LOG")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, PreviewChangesNothingTest,
    testing::Values(
        UnchangedCase{"IndexInTheDataDirectory", IndexPlace::kDataDir, false, false, false},
        UnchangedCase{"IndexInBothPlacesAndAnOldLog", IndexPlace::kBoth, true, false, true},
        UnchangedCase{"EveryFileReadOnly", IndexPlace::kDataDir, false, true, false},
        UnchangedCase{"EveryFileReadOnlyWithAnOldLog", IndexPlace::kBoth, true, true, true}),
    [](const testing::TestParamInfo<UnchangedCase>& info) { return std::string(info.param.name); });

// The summary's counts: the selected users and the user file's whole
// records, a partial last record not counted.
TEST(PreviewSummaryTest, CountsTheSelectedAndTheRecords) {
  struct Case {
    int users;
    std::vector<int32_t> candidates;
    bool partialRecord;
  };
  for (const Case& c : std::vector<Case>{
           {12, {1, 5, 12}, false}, {12, {}, false}, {0, {}, false}, {1, {1}, true}}) {
    Sandbox box;
    box.bbs = MakeBbs(c.users, 61);
    for (int32_t n : c.candidates) MakeCandidate(box.bbs.users[n - 1]);
    if (c.partialRecord) box.bbs.extraBytes["USERFILE.DAT"] = std::string(1047, 'x');
    box.Write();

    RunResult run = Preview(box, {"/ULK=-1"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, PreviewScreen(box, ByDefaults(box.bbs, c.candidates), c.users,
                                     CommandOf(box, {"/ULK=-1"})));
    std::string summary = std::to_string(c.candidates.size()) + " of " + std::to_string(c.users) +
                          " users selected.\n";
    EXPECT_NE(run.out.find("\n\n" + summary), std::string::npos) << run.out;
  }
}

#ifndef _WIN32
// POSIX only: the command is shown in a POSIX shell's words.
// The command the summary shows, pasted into a shell started in another
// folder and without the drive variables, runs sifter as the preview ran:
// from the preview's folder, with every drive setting it had (a relative one
// and one that needs quotes among them), and with the words sifter acts on.
// It purges exactly the listed users, and no word of it is taken by the
// shell as anything but an argument.
TEST(PreviewSummaryTest, TheShownCommandPastedIntoAShellPurgesTheListed) {
  Sandbox box;
  box.bbs = MakeBbs(9, 62);
  for (FixtureUser& user : box.bbs.users) {
    user.uploadK = 5000;
    user.flags = "";
  }
  box.bbs.users[1].uploadK = 20;
  box.bbs.users[4].flags = "B";
  box.Write();
  TempDir bin;
  const std::vector<std::string> launch = testsupport::LaunchCommand(SIFTER_PROGRAM, {});
  if (launch.size() == 1) {
    fs::create_symlink(SIFTER_PROGRAM, bin.path / "sifter");
  } else {
    // A cross build: the shell can't start the program itself, its emulator can.
    std::string script = "#!/bin/sh\nexec";
    for (const std::string& word : launch) script += " '" + word + "'";
    WriteBytes(bin.path / "sifter", script + " \"$@\"\n");
    fs::permissions(bin.path / "sifter", fs::perms::owner_all);
  }
  // Option words whose values a shell would act on unquoted (each /FLAG=
  // before the one that counts), then words sifter ignores: warned about,
  // and left out of the command.
  const std::vector<std::string> args = {"/FLAG=it's",
                                         "/FLAG=$(touch${IFS}PWNED)",
                                         "/FLAG=`touch${IFS}PWNED`",
                                         "/FLAG=a;touch${IFS}PWNED",
                                         "/FLAG=*",
                                         "/FLAG=~",
                                         "/FLAG=a|touch${IFS}PWNED",
                                         "/FLAG=\"q\"",
                                         "/FLAG=${HOME}",
                                         "/FLAG=&&touch${IFS}PWNED",
                                         "/ULK=50 /FLAG=B",
                                         "it's",
                                         "&&touch${IFS}PWNED",
                                         "/NOTCALLED=-1"};
  box.environment["SIFTER_DRIVE_C"] = "..";  // from C:\VBBS, the folder above is C:
  box.environment["SIFTER_DRIVE_D"] = "/no such/folder's";
  // sifter on PATH: the command names it by its name.
  box.environment["PATH"] = bin.path.string() + ":/usr/bin:/bin";

  RunResult preview = Preview(box, args);
  ASSERT_EQ(preview.exitCode, 0);
  EXPECT_EQ(ListedUsers(preview.out), (std::vector<int32_t>{2, 5}));
  EXPECT_NE(preview.out.find("*** Warning: sifter ignores it's.\n"), std::string::npos);
  const std::string kShown = "\n2 of 9 users selected.\n";
  size_t at = preview.out.find(kShown);
  ASSERT_NE(at, std::string::npos) << preview.out;
  size_t command = preview.out.find("To purge them:\n", at);
  ASSERT_NE(command, std::string::npos) << preview.out;
  std::string shown = preview.out.substr(command + 15);
  // Too long for one row: cut at word breaks into rows that fit the screen.
  std::vector<std::string> lines;
  std::istringstream rows(shown);
  for (std::string line; std::getline(rows, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << shown;
  EXPECT_EQ(lines[0], "cd " + box.CurrentDir().string() + " &&");
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 79u) << lines[i];
    EXPECT_EQ(lines[i].size() >= 2 && lines[i].substr(lines[i].size() - 2) == " \\",
              i + 1 < lines.size())
        << lines[i];
  }
  EXPECT_EQ(lines[1].substr(0, 56), "SIFTER_DRIVE_C=.. SIFTER_DRIVE_D='/no such/folder'\\''s' ");
  EXPECT_EQ(shown.find("&&touch${IFS}PWNED \\"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" sifter '/FLAG="), std::string::npos) << shown;

  TempDir elsewhere;
  std::map<std::string, std::string> environment = {
      {"PATH", bin.path.string() + ":/usr/bin:/bin"},
      {"TERM", "xterm"},
      {"SIFTER_JOURNAL", box.environment.at("SIFTER_JOURNAL")}};
  RunResult pasted = RunProgram({"/bin/sh", {"-c", shown}, elsewhere.path, environment, {}});

  EXPECT_EQ(pasted.exitCode, 0) << pasted.out << pasted.err;
  EXPECT_EQ(pasted.out, PassScreen(box.bbs, {2, 5}));
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({2, 5})));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {2, 5}));
  EXPECT_FALSE(fs::exists(box.CurrentDir() / "PWNED"));
  EXPECT_FALSE(fs::exists(elsewhere.path / "PWNED"));
}

// The README's way to work, preview then purge in one chain, with /PROMPT
// mistyped: the preview lists, warns, and ends with 64, so that sifter,
// which would purge every listed user unasked, never starts.
TEST(PreviewSummaryTest, AMistypedOptionStopsThePreviewThenPurgeChain) {
  Sandbox box;
  box.bbs = MakeBbs(4, 65);
  MakeCandidate(box.bbs.users[2]);
  box.Write();
  auto before = Stamps(box.root());
  auto quoted = [](const std::string& program) {
    std::string words;
    for (const std::string& word : testsupport::LaunchCommand(program, {})) {
      words += "'" + word + "' ";
    }
    return words;
  };
  const std::string options = "/ULK=-1 /MAXSEC=99 /PROMTP";
  std::string chain = quoted(SIFTER_PREVIEW_PROGRAM) + options + " > /dev/null && " +
                      quoted(SIFTER_PROGRAM) + options;

  RunResult run = RunProgram({"/bin/sh", {"-c", chain}, box.CurrentDir(), box.environment, {}, 20});

  EXPECT_EQ(run.exitCode, 64) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(SameStamps(Stamps(box.root()), before));
}

// Run from a folder without SYSPATHS.CFG, which PATH leads to, with sifter
// not on PATH and the journal chosen by SIFTER_JOURNAL: the command names
// all three, so that pasted into a shell that has none of them (another
// folder, PATH of the system's folders only, no drive or journal variable)
// it purges the listed users and journals the run where the preview's
// environment would have.
TEST(PreviewSummaryTest, ThePastedCommandCarriesThePathTheJournalAndTheProgram) {
  Sandbox box;
  box.bbs = MakeBbs(5, 64);
  MakeCandidate(box.bbs.users[3]);
  box.Write();
  TempDir elsewhere;
  fs::path systemFolder = box.Host("SYSPATHS.CFG").parent_path();
  box.environment["PATH"] = "/usr/bin:" + systemFolder.string() + ":/bin";
  RunResult preview =
      RunProgram({SIFTER_PREVIEW_PROGRAM, {"/ULK=-1"}, elsewhere.path, box.environment, {}, 20});
  ASSERT_EQ(preview.exitCode, 0) << preview.out << preview.err;
  size_t at = preview.out.find("To purge them:\n");
  ASSERT_NE(at, std::string::npos) << preview.out;
  std::string shown = preview.out.substr(at + 15);
  const std::string journal = box.environment.at("SIFTER_JOURNAL");
  // The rows joined again where a row goes on.
  std::string joined = shown;
  for (size_t cut = joined.find(" \\\n  "); cut != std::string::npos;
       cut = joined.find(" \\\n  ")) {
    joined.replace(cut, 5, " ");
  }
  EXPECT_EQ(joined, "cd " + elsewhere.path.string() +
                        " &&\nSIFTER_DRIVE_C=" + DriveCRoot(box.root()).string() +
                        " SIFTER_JOURNAL=" + journal + " PATH=" + systemFolder.string() +
                        ":\"$PATH\" " + SIFTER_PROGRAM + " /ULK=-1\n");
  if (testsupport::LaunchCommand(SIFTER_PROGRAM, {}).size() > 1) {
    GTEST_SKIP() << "a cross build: the shell can't start the program itself";
  }
  TempDir somewhere;
  RunResult pasted =
      RunProgram({"/bin/sh", {"-c", shown}, somewhere.path, {{"PATH", "/usr/bin:/bin"}}, {}, 20});
  EXPECT_EQ(pasted.exitCode, 0) << pasted.out << pasted.err;
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({4})));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {4}));
  int journals = 0;
  for (const auto& entry : fs::directory_iterator(journal)) journals += entry.is_regular_file();
  EXPECT_EQ(journals, 1);
}

#endif

// With standard output redirected to a file the list is plain text, one
// line per screen line, without a single escape sequence.
TEST(PreviewSummaryTest, RedirectedToAFileGivesAPlainList) {
  int32_t now = support::ClockSeconds();
  Sandbox box;
  box.bbs = MakeBbs(6, 63);
  for (FixtureUser& user : box.bbs.users) user.lastCallTime = now - 10 * kDay;
  box.bbs.users[0].lastCallTime = now - 400 * kDay;
  box.bbs.users[3].lastCallTime = now - 800 * kDay;
  box.Write();
  fs::path list = box.root() / "list.txt";

#ifdef _WIN32
  // Standard output (and error) into the file, as cmd's "> list.txt" does.
  ChildProcess child(SIFTER_PREVIEW_PROGRAM, {"/NOTCALLED=365"}, box.CurrentDir(), box.environment,
                     list);
  ChildEnd end = child.Wait();
  RunResult run;
  run.exitCode = end.exitCode;
#else
  std::vector<std::string> shellArgs = {"-c", "exec \"$@\" /NOTCALLED=365 > \"$0\"", list.string()};
  for (const std::string& word : testsupport::LaunchCommand(SIFTER_PREVIEW_PROGRAM, {})) {
    shellArgs.push_back(word);
  }
  RunResult run = RunProgram({"/bin/sh", shellArgs, box.CurrentDir(), box.environment, {}});

#endif
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::string text = ReadBytes(list);
  EXPECT_EQ(text, PreviewScreen(box, {{1, "/NOTCALLED: 400 days"}, {4, "/NOTCALLED: 800 days"}}, 6,
                                CommandOf(box, {"/NOTCALLED=365"})));
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

// Every stop of sifter, in the preview: the same screen and exit code, and
// not a file touched. sifter runs after it to show the stop is its own.
struct StopCase {
  const char* name;
  std::function<void(Sandbox&)> setup;   // before the files are written
  std::function<void(Sandbox&)> damage;  // after
  std::vector<std::string> args;
  int exitCode;
  std::string screen;  // empty: the run-time error line of exitCode
};

class PreviewStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(PreviewStopTest, StopsAsSifterStops) {
  const StopCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(4, 71);
  MakeCandidate(box.bbs.users[1]);
  box.bbs.oldLog = "the log of an earlier run\r\n";
  if (c.setup) c.setup(box);
  box.Write();
  if (c.damage) c.damage(box);
  auto before = Stamps(box.root());

  RunResult preview = Preview(box, c.args);

  EXPECT_EQ(preview.exitCode, c.exitCode) << preview.out;
  if (c.screen.empty()) {
    EXPECT_TRUE(HasRuntimeErrorLine(preview.out, c.exitCode)) << preview.out;
  } else {
    EXPECT_EQ(preview.out, c.screen);
  }
  EXPECT_TRUE(SameStamps(Stamps(box.root()), before));

  RunResult sifter = box.Run(c.args);
  EXPECT_EQ(sifter.exitCode, preview.exitCode);
  EXPECT_EQ(sifter.out, preview.out);
}

const std::string kNoSysPaths =
    "* Fatal Error: SYSPATHS.CFG not found!\n"
    "\n"
    "This program must be run from your \\VBBS directory, or your \n"
    "\\VBBS directory must be in your Path.\n";

INSTANTIATE_TEST_SUITE_P(
    Stops, PreviewStopTest,
    testing::Values(StopCase{"SysPathsNotFound",
                             [](Sandbox& box) { box.bbs.omitted.insert("SYSPATHS.CFG"); },
                             nullptr,
                             {},
                             0,
                             kNoSysPaths},
                    StopCase{
                        "MalformedOption",
                        nullptr,
                        nullptr,
                        {"/NOTCALLED=30", "/maxsec=abc", "/ULK=x"},
                        0,
                        TitleScreen() + "*** ERROR: Parameter format incorrect - /maxsec=abc\n"},
                    StopCase{"RatioOverflow", nullptr, nullptr, {"/PCR=1E39"}, 205, ""},
                    StopCase{"UserFileNotFound",
                             [](Sandbox& box) { box.bbs.omitted.insert("USERFILE.DAT"); },
                             nullptr,
                             {},
                             0,
                             TitleScreen() + "*** Error: USERFILE Not Found!\n"},
                    StopCase{"ShortSysPaths",
                             nullptr,
                             [](Sandbox& box) {
                               WriteBytes(box.Host("SYSPATHS.CFG"),
                                          FileBytes(box.bbs, "SYSPATHS.CFG").substr(0, 359));
                             },
                             {},
                             100,
                             ""}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
