// Asked about themselves, the programs answer and touch nothing: --help,
// -h, /? and --version as the whole command line show the usage or the
// version on standard output and end with 0, without a file of the BBS
// being looked at (no log replaced, no USERFILE.IDX deleted, no user
// purged, no file even read). Anywhere else on the command line they are
// words sifter ignores, and a run goes ahead.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

// Every entry of the tree with its access time (set far back, so that a
// read would move it), modification and change times.
struct Times {
  int64_t access, modify, change;
  bool operator==(const Times&) const = default;
};

#ifdef _WIN32
int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

// Windows: the last access, last write and creation times.
std::map<std::string, Times> TimesOf(const fs::path& root) {
  std::map<std::string, Times> times;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    WIN32_FILE_ATTRIBUTE_DATA info = {};
    EXPECT_TRUE(GetFileAttributesExW(entry.path().wstring().c_str(), GetFileExInfoStandard, &info));
    times[TreeKey(root, entry.path())] = {Ticks(info.ftLastAccessTime), Ticks(info.ftLastWriteTime),
                                          Ticks(info.ftCreationTime)};
  }
  return times;
}

void AgeAccessTimes(const fs::path& root) {
  constexpr int64_t kDay = 86400LL * 10000000;  // in 100 ns steps
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    HANDLE file = CreateFileW(entry.path().wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME created, accessed, written;
    ASSERT_TRUE(GetFileTime(file, &created, &accessed, &written));
    uint64_t older = static_cast<uint64_t>(Ticks(written) - kDay);
    accessed.dwLowDateTime = static_cast<DWORD>(older);
    accessed.dwHighDateTime = static_cast<DWORD>(older >> 32);
    ASSERT_TRUE(SetFileTime(file, nullptr, &accessed, nullptr));
    CloseHandle(file);
  }
}
#else
std::map<std::string, Times> TimesOf(const fs::path& root) {
  std::map<std::string, Times> times;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info = {};
    EXPECT_EQ(lstat(entry.path().c_str(), &info), 0);
    times[TreeKey(root, entry.path())] = {info.st_atim.tv_sec * 1000000000 + info.st_atim.tv_nsec,
                                          info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec,
                                          info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec};
  }
  return times;
}

// Sets every file's access time a day before its modification time: the
// host then records the next read (relatime does when access <= modify).
void AgeAccessTimes(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    struct stat info = {};
    ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
    struct timespec times[2] = {info.st_mtim, info.st_mtim};
    times[0].tv_sec -= 86400;
    ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0);
  }
}

#endif

// A BBS on which a run with the default options would purge user 2, replace
// the log and delete USERFILE.IDX.
void WriteBbsTo(Sandbox& box) {
  box.bbs = MakeBbs(4, 91);
  MakeCandidate(box.bbs.users[1]);
  box.bbs.oldLog = "the log of an earlier run\r\n";
  box.Write();
  AgeAccessTimes(box.root());
}

RunResult RunIn(const Sandbox& box, const char* program, const std::vector<std::string>& args) {
  return RunProgram({program, args, box.CurrentDir(), box.environment, {}});
}

struct HelpCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  std::string firstLine;  // of standard output
};

class HelpTest : public testing::TestWithParam<HelpCase> {};

TEST_P(HelpTest, AnswersAndTouchesNothing) {
  const HelpCase& c = GetParam();
  Sandbox box;
  WriteBbsTo(box);
  auto before = TimesOf(box.root());

  RunResult run = RunIn(box, c.program, c.args);

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstLine) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(TimesOf(box.root()), before);
  EXPECT_EQ(box.Log(), *box.bbs.oldLog);
  EXPECT_FALSE(fs::exists(box.JournalFolder()));  // no journal made or looked into
}

// The version as the title writes it, then the package's: " v1.02 (1.0.2)".
// (A literal: the title's text is another file's static.)
const std::string kVersion = std::string(" v1.02 (") + SIFTER_VERSION_TEXT + ")";
const std::string kUndoUsage =
    "Usage: sifter-undo [--json]        list the purge runs in the journal";

INSTANTIATE_TEST_SUITE_P(
    Programs, HelpTest,
    testing::Values(
        HelpCase{"SifterHelp", SIFTER_PROGRAM, {"--help"}, "Usage: sifter [OPTION]..."},
        HelpCase{"SifterShortHelp", SIFTER_PROGRAM, {"-h"}, "Usage: sifter [OPTION]..."},
        HelpCase{"SifterDosHelp", SIFTER_PROGRAM, {"/?"}, "Usage: sifter [OPTION]..."},
        // Spaces around the word change nothing: sifter splits words there.
        HelpCase{"SifterHelpInSpaces", SIFTER_PROGRAM, {" --help "}, "Usage: sifter [OPTION]..."},
        HelpCase{"SifterVersion", SIFTER_PROGRAM, {"--version"}, "sifter" + kVersion},
        HelpCase{"PreviewHelp",
                 SIFTER_PREVIEW_PROGRAM,
                 {"--help"},
                 "Usage: sifter-preview [--counts] [--json | --csv] [OPTION]..."},
        HelpCase{"PreviewDosHelp",
                 SIFTER_PREVIEW_PROGRAM,
                 {"/?"},
                 "Usage: sifter-preview [--counts] [--json | --csv] [OPTION]..."},
        HelpCase{
            "PreviewVersion", SIFTER_PREVIEW_PROGRAM, {"--version"}, "sifter-preview" + kVersion},
        HelpCase{"MkbbsHelp",
                 SIFTER_MKBBS_PROGRAM,
                 {"-h"},
                 "usage: sifter-mkbbs DIR [--users N] [--messages N] [--oneliners N] [--topics N]"},
        HelpCase{"MkbbsDosHelp",
                 SIFTER_MKBBS_PROGRAM,
                 {"/?"},
                 "usage: sifter-mkbbs DIR [--users N] [--messages N] [--oneliners N] [--topics N]"},
        HelpCase{"MkbbsVersion", SIFTER_MKBBS_PROGRAM, {"--version"}, "sifter-mkbbs" + kVersion},
        HelpCase{"UndoHelp", SIFTER_UNDO_PROGRAM, {"--help"}, kUndoUsage},
        HelpCase{"UndoShortHelp", SIFTER_UNDO_PROGRAM, {"-h"}, kUndoUsage},
        HelpCase{"UndoDosHelp", SIFTER_UNDO_PROGRAM, {"/?"}, kUndoUsage},
        HelpCase{"UndoVersion", SIFTER_UNDO_PROGRAM, {"--version"}, "sifter-undo" + kVersion}),
    [](const testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

TEST(HelpTest, TheVersionIsTheTitles) {
  EXPECT_NE(TitleScreen().find("Sifter" + kVersion.substr(0, 6) + " - "), std::string::npos);
}

// The detector works: a run that reads the BBS moves its access times.
TEST(HelpTest, AReadOfTheBbsShowsInItsTimes) {
  Sandbox box;
  WriteBbsTo(box);
  auto before = TimesOf(box.root());
  RunResult run = RunIn(box, SIFTER_PREVIEW_PROGRAM, {});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::string userFile = TreeKey(box.root(), box.Host("USERFILE.DAT"));
  EXPECT_NE(TimesOf(box.root())[userFile].access, before[userFile].access);
}

// Among other words a help word is one sifter ignores, as it ignores every
// word that is no option: the run goes ahead and purges.
TEST(HelpTest, AmongOtherWordsAHelpWordIsIgnored) {
  Sandbox box;
  WriteBbsTo(box);
  RunResult run = box.Run({"/ULK=-1", "--help"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(run.out.ends_with(ClosingScreen())) << run.out;
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({2})));
}

}  // namespace
}  // namespace e2e
