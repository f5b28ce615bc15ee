// Purges through the real program: which users go, and every byte of every
// BBS file afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/sifter_e2e.h"

namespace e2e {
namespace {

TEST(PurgeTest, DefaultOptionsPurgeOnlyImpossibleCounters) {
  Sandbox box;
  box.bbs = MakeBbs(12, 11);
  auto& u = box.bbs.users;
  u[0].uploadK = -1;    // 1: uploads at most -1
  u[2].postCount = -3;  // 3: posts per call at most -1
  u[2].callCount = 3;
  u[3].downloadK = 2147483647;  // 4: downloads at least the limit
  u[4].downloadK = 2147483646;  // 5: one short of it
  u[5].postCount = -3;          // 6: no calls, so no ratio
  u[5].callCount = 0;
  u[6].uploadK = -1;  // 7: purged before (level 0)
  u[6].securityLevel = 0;
  u[7].uploadK = -1;  // 8: above the highest level
  u[7].securityLevel = 255;
  u[8].uploadK = -7;  // 9: the highest level, in range
  u[8].securityLevel = 254;
  u[9].postCount = -1;  // 10: ratio -0.5, above -1
  u[9].callCount = 2;
  u[10].uploadK = -1;  // 11: the lowest level
  u[10].securityLevel = 1;
  u[10].flags = "A B";
  box.Write();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({1, 3, 4, 9, 11})));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {1, 3, 4, 9, 11}));
  EXPECT_EQ(run.out, PassScreen(box.bbs, {1, 3, 4, 9, 11}));
  EXPECT_EQ(run.err, EndedRunSummary(box, 5));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(PurgeTest, MarksEveryMailRecordOfThePurgedAndClearsTheirVoteSlots) {
  Sandbox box;
  box.bbs = MakeBbs(10, 12);
  BbsFixture& bbs = box.bbs;
  MakeCandidate(bbs.users[6]);  // user 7: three e-mails, one marked already
  MakeCandidate(bbs.users[9]);  // user 10: no mail at all, beyond VOTE2.DAT's end
  bbs.email.erase(std::remove_if(bbs.email.begin(), bbs.email.end(),
                                 [](const FixtureMail& m) { return m.userNumber == 10; }),
                  bbs.email.end());
  bbs.oneline.erase(
      std::remove_if(bbs.oneline.begin(), bbs.oneline.end(),
                     [](const FixtureMail& m) { return m.userNumber == 10 || m.userNumber == 7; }),
      bbs.oneline.end());
  bbs.email.insert(bbs.email.begin() + 1, MakeMail(bbs, 7));
  bbs.email.push_back(MakeMail(bbs, 7, 1));
  bbs.email.push_back(MakeMail(bbs, 7));
  bbs.oneline.push_back(MakeMail(bbs, 7));
  // Two whole topics and part of a third: VOTE3.DAT is no topic's file.
  SetVoteTopics(bbs, 2);
  bbs.extraBytes["VOTE.CFG"] = std::string(300, 'v');
  bbs.votes[1].resize(4);  // VOTE2.DAT: 8 bytes, so slot 9 extends it to 20
  // Partial trailing records are neither read nor changed; this one would
  // hold user 7's number where a mail record holds it.
  std::string partialMail(100, '\0');
  partialMail[4] = 7;
  bbs.extraBytes["EMAIL.DAT"] = partialMail;
  bbs.extraBytes["USERFILE.DAT"] = std::string(1047, '\xFF');
  box.Write();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  auto tree = box.TreeWithoutLog();
  EXPECT_TRUE(SameTree(tree, box.TreeAfterPass({7, 10})));
  // The expectation spelt out where it matters most.
  std::string vote2 = tree[TreeKey(box.root(), box.Host("VOTE2.DAT"))];
  EXPECT_EQ(vote2.size(), 20u);
  EXPECT_EQ(vote2.substr(12), std::string("\0\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(box.Log(), PassLog(bbs, {7, 10}));
}

// Message files of many records, the purged users' ones anywhere among
// them, the first and the last included.
TEST(PurgeTest, MarksTheMailOfLongMessageFiles) {
  Sandbox box;
  box.bbs = MakeBbs(4, 20);
  BbsFixture& bbs = box.bbs;
  MakeCandidate(bbs.users[0]);
  MakeCandidate(bbs.users[2]);
  bbs.email.clear();
  bbs.oneline.clear();
  for (int i = 0; i < 1500; ++i) {
    int32_t n = static_cast<int32_t>(bbs.random() % 5);  // 0 to 4: nobody, purged or kept
    bbs.email.push_back(MakeMail(bbs, n, static_cast<uint16_t>(i % 7 == 0)));
    if (i % 3 == 0) bbs.oneline.push_back(MakeMail(bbs, 4 - n));
  }
  bbs.email.front().userNumber = 1;
  bbs.email.back().userNumber = 3;
  bbs.oneline.front().userNumber = 3;
  bbs.oneline.back().userNumber = 1;
  // A partial last record that holds user 1's number: never read, never
  // marked.
  std::string partial(581, '\0');
  partial[4] = 1;
  bbs.extraBytes["ONELINE.DAT"] = partial;
  box.Write();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({1, 3})));
}

// More candidates than the list window's 20 rows: every line still shows,
// in user number order.
TEST(PurgeTest, ListsAndPurgesMoreCandidatesThanTheWindowHolds) {
  Sandbox box;
  box.bbs = MakeBbs(50, 19);
  std::vector<int32_t> purged;
  for (int32_t n = 2; n <= 50; n += 2) {
    MakeCandidate(box.bbs.users[n - 1]);
    purged.push_back(n);
  }
  box.Write();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({purged.begin(), purged.end()})));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, purged));
  EXPECT_EQ(run.out, PassScreen(box.bbs, purged));
}

// USERFILE.IDX goes at the end of every pass that finds one, from the data
// directory, whichever place the search found it in.
struct IndexCase {
  const char* name;
  IndexPlace place;
  int users;
  std::set<int32_t> purged;
  int exitCode;
};

class UserIndexTest : public testing::TestWithParam<IndexCase> {};

TEST_P(UserIndexTest, IsRemovedFromTheDataDirectory) {
  const IndexCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(c.users, 13);
  box.bbs.userIndex = c.place;
  for (int32_t n : c.purged) MakeCandidate(box.bbs.users[n - 1]);
  box.Write();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  // Whatever the end, every purge of the pass was complete before it.
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass(c.purged)));
  std::vector<int32_t> purged(c.purged.begin(), c.purged.end());
  EXPECT_EQ(box.Log(), PassLog(box.bbs, purged));
  if (c.exitCode == 0) {
    EXPECT_EQ(run.out, PassScreen(box.bbs, purged));
  } else {
    EXPECT_TRUE(HasRuntimeErrorLine(run.out, c.exitCode)) << run.out;
    EXPECT_EQ(run.out.find("Thank you"), std::string::npos) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, UserIndexTest,
    testing::Values(IndexCase{"NoneAnywhere", IndexPlace::kNone, 4, {2}, 0},
                    IndexCase{"DataDirNobodyPurged", IndexPlace::kDataDir, 4, {}, 0},
                    IndexCase{"DataDirEmptyUserFile", IndexPlace::kDataDir, 0, {}, 0},
                    IndexCase{"DataDirAfterPurges", IndexPlace::kDataDir, 4, {1, 4}, 0},
                    IndexCase{"BothPlacesCurrentOneStays", IndexPlace::kBoth, 4, {3}, 0},
                    // Found in the current directory, deleted from the data
                    // directory, where there is none: error 2 after the pass.
                    IndexCase{"OnlyInCurrentDir", IndexPlace::kCurrentDir, 4, {2, 3}, 2}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(PurgeTest, AUserFileInTheCurrentDirectoryIsUsedInsteadOfTheDataDirectorys) {
  Sandbox box;
  box.bbs = MakeBbs(5, 14);
  box.bbs.userFileInCurrentDir = true;
  MakeCandidate(box.bbs.users[1]);
  box.Write();
  // The data directory's own user file, with a candidate of its own.
  BbsFixture other = MakeBbs(5, 15);
  MakeCandidate(other.users[3]);
  fs::path dataUserFile = HostPath(other, box.root(), "USERFILE.DAT");
  WriteBytes(dataUserFile, FileBytes(other, "USERFILE.DAT"));

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  auto expected = box.TreeAfterPass({2});
  expected[TreeKey(box.root(), dataUserFile)] = FileBytes(other, "USERFILE.DAT");
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), expected));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {2}));
}

TEST(PurgeTest, FindsEveryFileWhateverItsLetterCaseOnTheHost) {
  Sandbox box;
  box.bbs = MakeBbs(6, 16);
  BbsFixture& bbs = box.bbs;
  // The host directories are lower case; SYSPATHS.CFG names them in upper
  // case (rewritten below).
  bbs.systemDir = "C:\\vbbs";
  bbs.dataDir = "C:\\vbbs\\Data";
  bbs.mailDir = "C:\\vbbs\\mail";
  bbs.currentDir = "C:\\vbbs";
  bbs.hostNames = {{"SYSPATHS.CFG", "syspaths.cfg"}, {"USERFILE.DAT", "UserFile.Dat"},
                   {"USERFILE.IDX", "userfile.idx"}, {"EMAIL.DAT", "email.dat"},
                   {"ONELINE.DAT", "OneLine.dat"},   {"VOTE.CFG", "vote.cfg"},
                   {"VOTE1.DAT", "vote1.dat"},       {"VOTE2.DAT", "Vote2.Dat"},
                   {"VOTE3.DAT", "VOTE3.dat"},       {"SIFTER.LOG", "sifter.log"}};
  bbs.oldLog = "last run's log\r\n";
  MakeCandidate(bbs.users[0]);
  MakeCandidate(bbs.users[5]);
  box.Write();
  BbsFixture upper = bbs;
  upper.systemDir = "C:\\VBBS";
  upper.dataDir = "C:\\VBBS\\DATA";
  upper.mailDir = "C:\\VBBS\\MAIL";
  WriteBytes(box.Host("SYSPATHS.CFG"), FileBytes(upper, "SYSPATHS.CFG"));

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  auto expected = box.TreeAfterPass({1, 6});
  expected[TreeKey(box.root(), box.Host("SYSPATHS.CFG"))] = FileBytes(upper, "SYSPATHS.CFG");
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), expected));
  // The old log, found under its host name, is replaced: no second log.
  EXPECT_EQ(box.Log(), PassLog(bbs, {1, 6}));
}

// The directory texts of SYSPATHS.CFG in the forms a sysop may type them.
// The fixture is laid out by host-ready directories; SYSPATHS.CFG then gets
// the texts of the case.
struct DirTextCase {
  const char* name;
  std::string hostDir;  // every directory of the fixture, the current one too
  std::string text;     // systemDir, dataDir and mailDir as written
};

class DirectoryTextTest : public testing::TestWithParam<DirTextCase> {};

TEST_P(DirectoryTextTest, NamesTheSameFiles) {
  const DirTextCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(4, 18);
  box.bbs.systemDir = box.bbs.dataDir = box.bbs.mailDir = box.bbs.currentDir = c.hostDir;
  MakeCandidate(box.bbs.users[3]);
  box.Write();
  BbsFixture typed = box.bbs;
  typed.systemDir = typed.dataDir = typed.mailDir = c.text;
  WriteBytes(box.Host("SYSPATHS.CFG"), FileBytes(typed, "SYSPATHS.CFG"));

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  auto expected = box.TreeAfterPass({4});
  expected[TreeKey(box.root(), box.Host("SYSPATHS.CFG"))] = FileBytes(typed, "SYSPATHS.CFG");
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), expected));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {4}));
}

INSTANTIATE_TEST_SUITE_P(Texts, DirectoryTextTest,
                         testing::Values(
                             // Built names get a doubled backslash, C:\VBBS\\EMAIL.DAT.
                             DirTextCase{"TrailingBackslash", "C:\\VBBS", "C:\\VBBS\\"},
                             DirTextCase{"ForwardSlashes", "C:\\VBBS\\DATA", "C:/VBBS/DATA"},
                             DirTextCase{"LowerCaseDrive", "C:\\VBBS", "c:\\VBBS"},
                             DirTextCase{"NoDriveIsTheCurrentOne", "C:\\VBBS", "\\VBBS"},
                             // 40 spaces: the files are \USERFILE.IDX and so on, in the root
                             // of the current drive; the user file is found as the bare name.
                             DirTextCase{"Blank", "C:\\", ""}),
                         [](const testing::TestParamInfo<DirTextCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PurgeTest, RunsOnDirectoriesGivenAsZDrivePaths) {
  Sandbox box;
  std::string dos = DosPathOf(box.root());
  if (dos.size() + 5 > 40) GTEST_SKIP() << "temporary directory too long for a 40-byte field";
  box.bbs = MakeBbs(5, 17);
  box.bbs.systemDir = dos + "\\SYS";
  box.bbs.dataDir = dos + "\\DATA";
  box.bbs.mailDir = dos + "\\MAIL";
  box.bbs.currentDir = dos + "\\RUN";
  MakeCandidate(box.bbs.users[2]);
  box.environment.erase("SIFTER_DRIVE_C");
  box.Write();

  RunResult run = box.Run({});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), box.TreeAfterPass({3})));
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {3}));
  EXPECT_EQ(run.out, PassScreen(box.bbs, {3}));
}

}  // namespace
}  // namespace e2e
