#include "purge/purge_foresight.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bbsfiles/record_file.h"
#include "platform/screen_testing.h"
#include "purge/purge_actions.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"

namespace purge {
namespace {

using testsupport::FileOp;

class PurgeForesightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ScreenStartForTesting(&screen, [] { return -1; });
    bbs = testsupport::MakeBbs(4, 23);
    testsupport::InstallBbs(bbs, sandbox);
    paths = testsupport::SystemPathsOf(bbs);
  }
  void TearDown() override { platform::ScreenFinish(); }
  void SetMode(const std::string& name, mode_t mode) {
    ASSERT_EQ(chmod(testsupport::HostPath(bbs, sandbox.root(), name).string().c_str(), mode), 0)
        << name;
  }

  std::string screen;
  testsupport::DriveSandbox sandbox;
  testsupport::BbsFixture bbs;
  bbsfiles::SystemPaths paths;
};

// With every file a purge writes read-only, each is foreseen, in the order
// a purge and the end of the pass open or delete them, by the very names
// they then use, and nothing is touched by the looking.
TEST_F(PurgeForesightTest, NamesWhatAPurgeAndTheEndOfThePassTouchInTheirOrder) {
  const std::vector<std::string> written = {"EMAIL.DAT", "ONELINE.DAT", "VOTE1.DAT",
                                            "VOTE2.DAT", "VOTE3.DAT",   "USERFILE.IDX"};
  for (const std::string& name : written) SetMode(name, 0444);
  auto before = testsupport::ReadTree(sandbox.root());

  testsupport::FaultEnv looking(platform::CurrentEnv());
  std::vector<bbsfiles::ForeseenStop> stops;
  {
    platform::ScopedEnv scoped(looking);
    stops = ForeseePurgeStops(paths, true);
  }
  EXPECT_EQ(testsupport::ReadTree(sandbox.root()), before);
  ASSERT_EQ(stops.size(), written.size());
  for (const bbsfiles::ForeseenStop& stop : stops) {
    EXPECT_EQ(stop.probe.error, 5) << stop.dosPath;
    EXPECT_EQ(stop.step, stop.role == bbsfiles::FileRole::kUserIndex ? bbsfiles::FileStep::kDelete
                                                                     : bbsfiles::FileStep::kOpen);
  }

  // The purge of user 2 and the end of the pass on the files made writable
  // again: what they open and delete, VOTE.CFG aside (it can be read).
  for (const std::string& name : written) SetMode(name, 0644);
  testsupport::FaultEnv purging(platform::CurrentEnv());
  {
    platform::ScopedEnv scoped(purging);
    bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
    userFile.Open("C:\\VBBS\\DATA\\USERFILE.DAT", bbsfiles::user::kSize);
    bbsfiles::UserRecord user;
    userFile.ReadRecord(1, user.bytes.data());
    PurgeUser(paths, 2, user, userFile);
    userFile.Close();
    RemoveUserIndex(paths);
  }
  std::vector<std::string> touched;
  for (const testsupport::FileOpRecord& op : purging.trace()) {
    bool opensOrDeletes = op.op == FileOp::kOpen || op.op == FileOp::kDelete;
    if (opensOrDeletes && !op.path.ends_with("USERFILE.DAT") && !op.path.ends_with("VOTE.CFG")) {
      touched.push_back(op.path);
    }
  }
  std::vector<std::string> foreseen;
  for (const bbsfiles::ForeseenStop& stop : stops) foreseen.push_back(stop.dosPath);
  EXPECT_EQ(foreseen, touched);
}

// Nobody selected: no purge, so only the index at the end of the pass; a
// missing VOTE.CFG is foreseen, and then no vote file is looked at.
TEST_F(PurgeForesightTest, OnlyTheIndexWithoutPurgesAndNoVoteFilesWithoutVoteCfg) {
  SetMode("USERFILE.IDX", 0444);
  std::vector<bbsfiles::ForeseenStop> stops = ForeseePurgeStops(paths, false);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].dosPath, "C:\\VBBS\\DATA\\USERFILE.IDX");
  EXPECT_EQ(stops[0].Line(), "Runtime error 005 at 1700:0090.");

  std::filesystem::remove(testsupport::HostPath(bbs, sandbox.root(), "VOTE.CFG"));
  std::filesystem::remove(testsupport::HostPath(bbs, sandbox.root(), "VOTE1.DAT"));
  stops = ForeseePurgeStops(paths, true);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].Line(), "Runtime error 002 at 1500:0010.");
  EXPECT_EQ(stops[0].dosPath, "C:\\VBBS\\VOTE.CFG");
  EXPECT_EQ(stops[1].dosPath, "C:\\VBBS\\DATA\\USERFILE.IDX");
}

}  // namespace
}  // namespace purge
