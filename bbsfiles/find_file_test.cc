/*
 * Checks the directory-list search and the path expansion against a sandbox folder mapped as a DOS
 * drive. Where the order of tries or the current directory matters, a FaultEnv is laid over the
 * environment in use, to record the queries or to override the drive and its directories. A
 * ScopedEnv puts it in force for one case, so cases don't affect each other.
 */
#include "bbsfiles/find_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/env.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"

namespace bbsfiles {
namespace {

using testsupport::DriveSandbox;
using testsupport::FaultEnv;
using testsupport::FileOp;
using testsupport::ScopedEnv;

// The attribute queries a search made, in order.
std::vector<std::string> QueriedPaths(const FaultEnv& env) {
  // IsHit makes one attribute query for each candidate, so these paths are the candidates in the
  // order they were tried.
  return testsupport::PathsOf(testsupport::OperationsOf(env.trace(), FileOp::kQuery));
}

// Drive C is the sandbox, and the search starts in C:\VBBS.
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.MakeDirectory("VBBS/DATA");
    sandbox.MapDrive('C', sandbox.root());
    // The folder must exist before it can be entered, and bare names and relative list elements
    // are resolved from here.
    sandbox.Enter(sandbox.Host("VBBS"));
  }
  DriveSandbox sandbox;
};

TEST_F(FindFileTest, CandidatesFollowTheListRules) {
  struct Case {
    std::string list;
    std::vector<std::string> candidates;
  };
  // In the third list, "C:" and "C:\X\" get no added backslash, the empty element between the two
  // semicolons becomes "\N.DAT", and "D:\Y" gets one. A semicolon at the end adds no candidate.
  const std::vector<Case> cases = {
      {"", {"N.DAT"}},
      {"C:\\X", {"N.DAT", "C:\\X\\N.DAT"}},
      {"C:;C:\\X\\;;D:\\Y", {"N.DAT", "C:N.DAT", "C:\\X\\N.DAT", "\\N.DAT", "D:\\Y\\N.DAT"}},
      {";A", {"N.DAT", "\\N.DAT", "A\\N.DAT"}},
      {"A;", {"N.DAT", "A\\N.DAT"}},
      {";", {"N.DAT", "\\N.DAT"}},
      {"A;;B", {"N.DAT", "A\\N.DAT", "\\N.DAT", "B\\N.DAT"}},
  };
  for (const Case& c : cases) {
    FaultEnv env(platform::CurrentEnv());
    ScopedEnv scoped(env);
    // N.DAT exists nowhere, so the search can't stop early and every candidate is queried.
    EXPECT_EQ(FindFile("N.DAT", c.list), "") << c.list;
    EXPECT_EQ(QueriedPaths(env), c.candidates) << c.list;
  }
}

TEST_F(FindFileTest, BareNameInTheCurrentDirectoryWins) {
  sandbox.WriteFile("VBBS/USERFILE.DAT", "here");
  sandbox.WriteFile("VBBS/DATA/USERFILE.DAT", "there");
  EXPECT_EQ(FindFile("USERFILE.DAT", "C:\\VBBS\\DATA"), "USERFILE.DAT");
}

TEST_F(FindFileTest, HitIsReturnedAsBuiltNotExpanded) {
  sandbox.WriteFile("VBBS/DATA/USERFILE.DAT", "");
  // The hit keeps the lower case of the list element, and the missing folder before it is passed
  // over without an error.
  EXPECT_EQ(FindFile("USERFILE.DAT", "c:\\nowhere;c:\\vbbs\\data\\"),
            "c:\\vbbs\\data\\USERFILE.DAT");
  // A relative element is tried from the current folder, here VBBS.
  EXPECT_EQ(FindFile("USERFILE.DAT", "DATA"), "DATA\\USERFILE.DAT");
}

TEST_F(FindFileTest, DirectoryBearingTheNameIsNoHit) {
  sandbox.MakeDirectory("VBBS/USERFILE.DAT");
  sandbox.MakeDirectory("VBBS/DATA/USERFILE.DAT");
  EXPECT_EQ(FindFile("USERFILE.DAT", "C:\\VBBS\\DATA"), "");
  // Written to the root of drive C. The list "C:\VBBS\DATA;;" has one empty element, between its
  // two semicolons, and that one finds this file past both directories.
  sandbox.WriteFile("USERFILE.DAT", "");
  EXPECT_EQ(FindFile("USERFILE.DAT", "C:\\VBBS\\DATA;;"), "\\USERFILE.DAT");
}

TEST_F(FindFileTest, ReadOnlyFileIsAHit) {
  sandbox.WriteFile("VBBS/DATA/USERFILE.IDX", "");
  std::string host = sandbox.Host("VBBS/DATA/USERFILE.IDX");
  ASSERT_EQ(::chmod(host.c_str(), 0444), 0);
  EXPECT_EQ(FindFile("USERFILE.IDX", "C:\\VBBS\\DATA"), "C:\\VBBS\\DATA\\USERFILE.IDX");
}

TEST(ExpandPathTest, FullFormOfAPath) {
  struct Case {
    std::string path;
    std::string currentDirectory;  // of drive C, the current drive
    std::string full;
  };
  // "..\..\.." from VBBS drops VBBS and then stays at the root. "d:" takes drive D's own current
  // directory, BBS. A doubled separator is kept as an empty component, and the byte E9 stays as it
  // is because only a to z are upper-cased.
  const std::vector<Case> cases = {
      {"userfile.dat", "VBBS", "C:\\VBBS\\USERFILE.DAT"},
      {".\\SYSPATHS.CFG", "", "C:\\SYSPATHS.CFG"},
      {"c:\\vbbs\\data\\..\\userfile.dat", "OTHER", "C:\\VBBS\\USERFILE.DAT"},
      {"..\\X.DAT", "VBBS\\DATA", "C:\\VBBS\\X.DAT"},
      {"C:\\..\\..\\X.DAT", "VBBS", "C:\\X.DAT"},
      {"..\\..\\..", "VBBS", "C:\\"},
      {"\\VBBS\\.\\USERFILE.DAT", "OTHER", "C:\\VBBS\\USERFILE.DAT"},
      {"C:USERFILE.DAT", "VBBS", "C:\\VBBS\\USERFILE.DAT"},
      {"d:userfile.dat", "VBBS", "D:\\BBS\\USERFILE.DAT"},
      {"d:", "VBBS", "D:\\BBS"},
      {"e:", "VBBS", "E:\\"},
      {"C:\\VBBS\\DATA\\\\VOTE1.DAT", "", "C:\\VBBS\\DATA\\\\VOTE1.DAT"},
      {"\\vbbs\\a\xe9.dat", "", "C:\\VBBS\\A\xe9.DAT"},
  };
  for (const Case& c : cases) {
    FaultEnv env(platform::CurrentEnv());
    // All three drives get a set directory, so the results don't depend on the folder the test
    // runs in.
    env.OverrideCurrentDrive('C');
    env.OverrideCurrentDirectory('C', c.currentDirectory);
    env.OverrideCurrentDirectory('D', "BBS");
    env.OverrideCurrentDirectory('E', "");
    ScopedEnv scoped(env);
    EXPECT_EQ(ExpandPath(c.path), c.full) << c.path;
  }
}

TEST(ExpandPathTest, UnknownCurrentDirectoryGivesTheRoot) {
  DriveSandbox sandbox;  // drive Q is not mapped: its directory can't be reported
  EXPECT_EQ(ExpandPath("q:vbbs\\x.dat"), "Q:\\VBBS\\X.DAT");
}

TEST(ExpandPathTest, HostCurrentDirectoryOnDriveZ) {
  DriveSandbox sandbox;
  sandbox.MakeDirectory("bbs");
  sandbox.Enter(sandbox.Host("bbs"));
  std::string expected;
  // Upper-cases a to z alone, as ExpandPath does, so other bytes in the sandbox's host path
  // compare equal.
  for (char c : testsupport::DosPathOf(sandbox.Host("bbs"))) {
    expected += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  EXPECT_EQ(ExpandPath("syspaths.cfg"), expected + "\\SYSPATHS.CFG");
}

}  // namespace
}  // namespace bbsfiles
