// Every way a run can stop, through the real program: what it shows, its
// exit code, and what it leaves in the BBS files and the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

// Compared whole with standard output, so each character counts, including the space before the
// line end after "directory, or your". Line ends are plain \n here.
const std::string kNotFoundScreen =
    "* Fatal Error: SYSPATHS.CFG not found!\n"
    "\n"
    "This program must be run from your \\VBBS directory, or your \n"
    "\\VBBS directory must be in your Path.\n";

// Standard output holding nothing but the run-time error line.
bool IsOnlyRuntimeErrorLine(const std::string& out, int number) {
  return IsRuntimeErrorLine(out, number);
}

// The ASSERT returns from this helper only: if chmod fails, the test is marked failed but its body
// goes on. The cases built on it need an ordinary user, since root may write to a file whatever
// its mode bits say.
void MakeReadOnly(const fs::path& path) { ASSERT_EQ(chmod(path.string().c_str(), 0444), 0); }

// SYSPATHS.CFG lies in C:\VBBS\CFG, not in the current directory C:\VBBS.
struct SearchCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold no
  // spaces or punctuation.
  const char* name;
  // nullopt leaves PATH unset, while an empty string sets it to nothing; the two are separate
  // cases.
  std::optional<std::string> path;  // PATH; "<cfg>" stands for that directory on the host
  bool found;
};

class SystemPathsSearchTest : public testing::TestWithParam<SearchCase> {};

// Both outcomes exit with 0, so only the screen, the log and the files tell a finished pass from a
// failed search.
TEST_P(SystemPathsSearchTest, LooksInTheCurrentDirectoryThenPath) {
  const SearchCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(3, 21);
  box.bbs.sysPathsDir = "C:\\VBBS\\CFG";
  // Gives both outcomes something to prove: a failed search must leave this text alone, and a
  // finished pass must leave a log without it.
  box.bbs.oldLog = "the log of an earlier run\r\n";
  // Users are numbered from 1 and the vector from 0, so users[1] is the user 2 expected in the {2}
  // below.
  MakeCandidate(box.bbs.users[1]);
  box.Write();
  // Removes whatever PATH the sandbox brings along, so that a case with nullopt really runs
  // without one.
  box.environment.erase("PATH");
  if (c.path) {
    // The list is converted while it still holds the placeholder; the real host directory goes in
    // afterwards and is not converted itself.
    std::string path = HostPathList(*c.path);
    size_t at = path.find("<cfg>");
    if (at != std::string::npos)
      path.replace(at, 5, box.Host("SYSPATHS.CFG").parent_path().string());
    box.environment["PATH"] = path;
  }
  auto before = ReadTree(box.root());

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  if (c.found) {
    EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({2})));
    EXPECT_EQ(box.Log(), PassLog(box.bbs, {2}));
    EXPECT_EQ(run.out, PassScreen(box.bbs, {2}));
  } else {
    EXPECT_EQ(run.out, kNotFoundScreen);
    EXPECT_TRUE(SameTree(ReadTree(box.root()), before));  // the old log included
  }
}

// RelativePathElement works because CFG is resolved against the current directory: from C:\VBBS it
// leads to C:\VBBS\CFG, where the file lies.
INSTANTIATE_TEST_SUITE_P(Paths, SystemPathsSearchTest,
                         testing::Values(SearchCase{"NoPathVariable", std::nullopt, false},
                                         SearchCase{"PathWithoutIt", "/usr/bin:/bin", false},
                                         SearchCase{"EmptyPath", "", false},
                                         SearchCase{"PathWithIt", "/usr/bin:<cfg>:/bin", true},
                                         SearchCase{"RelativePathElement", "/usr/bin:CFG", true}),
                         [](const testing::TestParamInfo<SearchCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StopsTest, TheFirstRecordOfTheCurrentDirectorysSysPathsWins) {
  Sandbox box;
  box.bbs = MakeBbs(3, 22);
  MakeCandidate(box.bbs.users[0]);
  // Another BBS, whose SYSPATHS.CFG lies in a PATH directory and whose
  // record also follows the first one in the current directory's file.
  BbsFixture other = MakeBbs(3, 23);
  // A directory of its own keeps the second BBS's files from overwriting those of the first, as
  // both are written below the same root.
  other.systemDir = other.dataDir = other.mailDir = other.currentDir = "C:\\OTHER";
  MakeCandidate(other.users[0]);
  WriteBbs(other, box.root());
  // Must be set before box.Write(), which puts the file on disk.
  box.bbs.extraBytes["SYSPATHS.CFG"] = FileBytes(other, "SYSPATHS.CFG");
  box.Write();
  box.environment["PATH"] =
      HostDirectory(box.root(), "C:\\OTHER").string() + HostPathList(":/usr/bin");

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  auto expected = box.TreeAfterPass({1});
  // The other BBS is expected with no purge at all, though its user 1 is a candidate too: a purge
  // there would mean the wrong record was used. merge would keep the existing entry for a shared
  // key, but the separate directories leave none.
  expected.merge(ExpectedTree(other, box.root(), {}));
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), expected));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {1}));
}

// Stops before the pass begins: nothing in the BBS files changes.
struct EarlyStopCase {
  const char* name;
  std::function<void(Sandbox&)> breakIt;  // after the fixture is written
  std::vector<std::string> args;
  int exitCode;
  std::function<bool(const std::string&)> outIsRight;
  // kUntouched: the old log must survive byte for byte. kTitleLog: the run got as far as starting
  // a new log, which holds the title and nothing else.
  enum { kUntouched, kTitleLog } log;
};

class EarlyStopTest : public testing::TestWithParam<EarlyStopCase> {};

TEST_P(EarlyStopTest, LeavesEveryBbsFileAsItWas) {
  const EarlyStopCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(4, 24);
  box.bbs.oldLog = "an earlier run's log\r\n";
  // Someone to purge, so that a run which wrongly went on would show in the user files.
  MakeCandidate(box.bbs.users[2]);
  box.Write();
  c.breakIt(box);
  // Taken after breakIt, so the damage done on purpose is not counted as a change made by the run.
  auto before = ReadTree(box.root());  // the old log included

  RunResult run = box.Run(c.args);

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  EXPECT_TRUE(c.outIsRight(run.out)) << run.out;
  if (c.log == EarlyStopCase::kUntouched) {
    EXPECT_TRUE(SameTree(ReadTree(box.root()), before));
  } else {
    // TreeWithoutLog has no entry for the log, so the snapshot must lose its own before the two
    // can match.
    before.erase(TreeKey(box.root(), box.Host("SIFTER.LOG")));
    EXPECT_TRUE(SameTree(box.TreeWithoutLog(), before));
    EXPECT_EQ(box.Log(), TitleLog());
  }
}

bool Is(const std::string& out, const std::string& expected) { return out == expected; }

// The cases ending in a run-time error expect that line alone, without a title, and its number is
// also the exit code. The last two stop after the title with a message of their own and exit with
// 0.
INSTANTIATE_TEST_SUITE_P(
    Stops, EarlyStopTest,
    testing::Values(
        EarlyStopCase{"ShortSysPaths",
                      [](Sandbox& box) { fs::resize_file(box.Host("SYSPATHS.CFG"), 359); },
                      {},
                      100,
                      [](const std::string& out) { return IsOnlyRuntimeErrorLine(out, 100); },
                      EarlyStopCase::kUntouched},
        EarlyStopCase{"ReadOnlySysPaths",
                      [](Sandbox& box) { MakeReadOnly(box.Host("SYSPATHS.CFG")); },
                      {},
                      5,
                      [](const std::string& out) { return IsOnlyRuntimeErrorLine(out, 5); },
                      EarlyStopCase::kUntouched},
        EarlyStopCase{
            "NoDataDirectory",
            [](Sandbox& box) { fs::remove_all(HostDirectory(box.root(), box.bbs.dataDir)); },
            {},
            3,
            [](const std::string& out) { return IsOnlyRuntimeErrorLine(out, 3); },
            EarlyStopCase::kUntouched},
        EarlyStopCase{"ReadOnlyOldLog",
                      [](Sandbox& box) { MakeReadOnly(box.Host("SIFTER.LOG")); },
                      {},
                      5,
                      [](const std::string& out) { return IsOnlyRuntimeErrorLine(out, 5); },
                      EarlyStopCase::kUntouched},
        EarlyStopCase{"NoUserFile",
                      [](Sandbox& box) { fs::remove(box.Host("USERFILE.DAT")); },
                      {},
                      0,
                      [](const std::string& out) {
                        return Is(out, TitleScreen() + "*** Error: USERFILE Not Found!\n");
                      },
                      EarlyStopCase::kTitleLog},
        EarlyStopCase{"MalformedOption",
                      [](Sandbox&) {},
                      {"/PROMPT", "/ULK=10K", "/MAXSEC=1"},
                      0,
                      [](const std::string& out) {
                        // The bad option stands between two others, and the message must name it
                        // alone.
                        return Is(out, TitleScreen() +
                                           "*** ERROR: Parameter format incorrect - /ULK=10K\n");
                      },
                      EarlyStopCase::kTitleLog}),
    [](const testing::TestParamInfo<EarlyStopCase>& info) { return std::string(info.param.name); });

// Stops inside the purge of user 2 (user 4 would be next): what was done
// before the failing file stays done, nothing after it is.
struct PurgeStopCase {
  const char* name;
  std::function<void(Sandbox&)> breakIt;
  // Also the number looked for in the run-time error line.
  int exitCode;
  std::set<std::string> done;  // files holding user 2's purge
};

class PurgeStopTest : public testing::TestWithParam<PurgeStopCase> {};

// Builds the expected tree from the broken one, replacing only the files named in done. For
// ReadOnlyOneline, USERFILE.DAT and EMAIL.DAT get their purged bytes, while ONELINE.DAT and the
// vote files must be as they were.
TEST_P(PurgeStopTest, LeavesTheFirstPurgeHalfDone) {
  const PurgeStopCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(5, 25);
  MakeCandidate(box.bbs.users[1]);
  MakeCandidate(box.bbs.users[3]);
  box.Write();
  c.breakIt(box);
  auto before = box.TreeWithoutLog();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  // The pass has already written to the screen by now, so the error line is not the whole output
  // as it is in the early stops.
  EXPECT_TRUE(HasRuntimeErrorLine(run.out, c.exitCode)) << run.out;
  auto expected = before;
  for (const std::string& name : c.done) {
    expected[TreeKey(box.root(), box.Host(name))] = ExpectedBytes(box.bbs, name, {2});
  }
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), expected));  // USERFILE.IDX still there
  // The log is that of a pass purging user 2 alone: the entry is complete although the purge is
  // not, and user 4 does not appear.
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {2}));
}

// Together the cases pin the order of the purge: USERFILE.DAT, EMAIL.DAT, ONELINE.DAT, VOTE.CFG,
// then VOTE1.DAT before VOTE2.DAT. Each done set holds the data files ahead of the broken one, so
// a change of order must change these sets. A read-only file gives error 5, a missing one error 2.
INSTANTIATE_TEST_SUITE_P(
    Stops, PurgeStopTest,
    testing::Values(PurgeStopCase{"ReadOnlyEmail",
                                  [](Sandbox& box) { MakeReadOnly(box.Host("EMAIL.DAT")); },
                                  5,
                                  {"USERFILE.DAT"}},
                    PurgeStopCase{"NoEmail",
                                  [](Sandbox& box) { fs::remove(box.Host("EMAIL.DAT")); },
                                  2,
                                  {"USERFILE.DAT"}},
                    PurgeStopCase{"ReadOnlyOneline",
                                  [](Sandbox& box) { MakeReadOnly(box.Host("ONELINE.DAT")); },
                                  5,
                                  {"USERFILE.DAT", "EMAIL.DAT"}},
                    PurgeStopCase{"NoVoteCfg",
                                  [](Sandbox& box) { fs::remove(box.Host("VOTE.CFG")); },
                                  2,
                                  {"USERFILE.DAT", "EMAIL.DAT", "ONELINE.DAT"}},
                    PurgeStopCase{"NoSecondVoteFile",
                                  [](Sandbox& box) { fs::remove(box.Host("VOTE2.DAT")); },
                                  2,
                                  {"USERFILE.DAT", "EMAIL.DAT", "ONELINE.DAT", "VOTE1.DAT"}}),
    [](const testing::TestParamInfo<PurgeStopCase>& info) { return std::string(info.param.name); });

// The message and vote files are opened only to purge someone.
TEST(StopsTest, BrokenMailAndVoteFilesDoNotMatterWhenNobodyIsPurged) {
  Sandbox box;
  box.bbs = MakeBbs(4, 26);
  box.bbs.omitted = {"VOTE.CFG", "ONELINE.DAT"};
  box.Write();
  // Has to follow Write, which creates the file.
  MakeReadOnly(box.Host("EMAIL.DAT"));

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  // Compared with the tree of a finished pass, not with a snapshot, because this run goes to its
  // end.
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({})));
  EXPECT_EQ(run.out, PassScreen(box.bbs, {}));
}

}  // namespace
}  // namespace e2e
