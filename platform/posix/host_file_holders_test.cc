// Who holds a file open, on this host: real processes holding real files,
// found by device and inode and named by their executables, and the cheap
// check that looks again only when another process opened a watched file.
#include "platform/posix/host_file_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "testsupport/child_process.h"
#include "testsupport/drive_sandbox.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifdef __linux__

// The files are DOS paths on Z:, the host's root.
class HostFileHoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.WriteFile("USERFILE.DAT", std::string(1048, 'u'));
    box.WriteFile("EMAIL.DAT", std::string(582, 'm'));
    fs::create_symlink("/bin/sleep", box.Host("dosbox"));
    files = {{DosPathOfHostPath(box.Host("USERFILE.DAT"))},
             {DosPathOfHostPath(box.Host("EMAIL.DAT"))}};
  }
  void TearDown() override {
    HostHolderSource().Stop();
    SetHostHolderFallbackForTesting(false);
  }

  // A child that opens what the shell command redirects (fd 3), says so
  // with the file READY, and then sleeps as program (a link to sleep named
  // dosbox, or sleep itself).
  std::unique_ptr<testsupport::ChildProcess> Holder(const std::string& redirect,
                                                    const std::string& program) {
    auto child = std::make_unique<testsupport::ChildProcess>(
        "/bin/sh",
        std::vector<std::string>{"-c",
                                 "exec 3" + redirect + "; : > READY; exec " + program + " 30"},
        box.root(), std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}},
        box.Host("child.out"));
    for (auto waited = 0ms; !fs::exists(box.Host("READY")); waited += 10ms) {
      if (waited > 20s) throw std::runtime_error("the child never said READY");
      std::this_thread::sleep_for(10ms);
    }
    // The shell writes READY, then execs: the file stays open across.
    std::this_thread::sleep_for(50ms);
    return child;
  }

  testsupport::DriveSandbox box;
  std::vector<WatchedFile> files;
};

TEST_F(HostFileHoldersTest, NobodyHoldsAFileOnlyThisProcessHasOpen) {
  int fd = open(box.Host("USERFILE.DAT").c_str(), O_RDONLY);
  HolderReport report = HostHolderSource().Watch(files);
  close(fd);
  EXPECT_TRUE(report.holders.empty());
}

// The files are this user's: a lease on each tells that nobody has them
// open, and no look at every process is needed.
TEST_F(HostFileHoldersTest, FilesNobodyHasOpenAreKnownFreeWithoutALook) {
  int looks = HostHolderLooks();
  EXPECT_TRUE(HostHolderSource().Watch(files).holders.empty());
  EXPECT_TRUE(HostHolderSource().LookOnce(files).holders.empty());
  EXPECT_EQ(HostHolderLooks(), looks);
  auto child = Holder("<EMAIL.DAT", "sleep");
  EXPECT_EQ(HostHolderSource().LookOnce(files).holders.size(), 1u);
  EXPECT_EQ(HostHolderLooks(), looks + 1);
}

// A file whose opens are not told (one a purge opens for every user) is
// looked at by the clock.
TEST_F(HostFileHoldersTest, AHolderOfAFileNotToldIsFoundByTheClock) {
  box.WriteFile("VOTE1.DAT", "vv");
  files.push_back({DosPathOfHostPath(box.Host("VOTE1.DAT")), false});
  HolderSource& source = HostHolderSource();
  auto watched = std::chrono::steady_clock::now();
  EXPECT_TRUE(source.Watch(files).holders.empty());
  auto child = Holder("<>VOTE1.DAT", "./dosbox");
  HolderReport report;
  while (report.holders.empty() && std::chrono::steady_clock::now() - watched < 10s) {
    report = source.Check(false);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(report.holders.size(), 1u);
  EXPECT_EQ(report.holders[0].file, 2u);
  // Not before a quarter of a second since the start (with news of the
  // other files; without, a twentieth).
  EXPECT_GE(std::chrono::steady_clock::now() - watched, HostHolderNotified() ? 250ms : 50ms);
}

TEST_F(HostFileHoldersTest, AHolderIsFoundByItsDeviceAndInodeWhateverNameItOpenedBy) {
  fs::create_hard_link(box.Host("EMAIL.DAT"), box.Host("OTHER.NAM"));
  auto child = Holder("<OTHER.NAM", "sleep");
  HolderReport report = HostHolderSource().Watch(files);
  ASSERT_EQ(report.holders.size(), 1u);
  EXPECT_EQ(report.holders[0].program, "sleep");
  EXPECT_EQ(report.holders[0].file, 1u);
  EXPECT_NE(report.holders[0].pid, static_cast<uint32_t>(getpid()));
  EXPECT_FALSE(IsBufferingProgram(report.holders[0].program));
}

TEST_F(HostFileHoldersTest, AProgramRunByTheNameDosboxIsOfTheFamily) {
  auto child = Holder("<>USERFILE.DAT", "./dosbox");
  HolderReport report = HostHolderSource().Watch(files);
  ASSERT_EQ(report.holders.size(), 1u);
  EXPECT_EQ(report.holders[0].program, "dosbox");
  EXPECT_EQ(report.holders[0].file, 0u);
  EXPECT_TRUE(IsBufferingProgram(report.holders[0].program));
}

TEST_F(HostFileHoldersTest, TheCheapCheckLooksAgainOnlyWhenAnotherProcessOpenedAFile) {
  HolderSource& source = HostHolderSource();
  EXPECT_TRUE(source.Watch(files).holders.empty());
  if (!HostHolderNotified()) GTEST_SKIP() << "no fanotify here: the checks look by the clock";
  int looks = HostHolderLooks();
  EXPECT_TRUE(source.Check(false).holders.empty());
  // This process's own opens, as a purge makes them, are passed over.
  for (int i = 0; i < 3; ++i) close(open(box.Host("EMAIL.DAT").c_str(), O_RDWR));
  EXPECT_TRUE(source.Check(false).holders.empty());
  EXPECT_EQ(HostHolderLooks(), looks);
  auto child = Holder("<EMAIL.DAT", "./dosbox");
  HolderReport report = source.Check(false);
  EXPECT_EQ(HostHolderLooks(), looks + 1);
  ASSERT_EQ(report.holders.size(), 1u);
  EXPECT_EQ(report.holders[0].program, "dosbox");
  // Nothing new since: the look stands.
  EXPECT_EQ(source.Check(false).holders, report.holders);
  EXPECT_EQ(HostHolderLooks(), looks + 1);
  // Nor does a thorough check while every name names the file it named.
  EXPECT_EQ(source.Check(true).holders, report.holders);
  EXPECT_EQ(HostHolderLooks(), looks + 1);
}

TEST_F(HostFileHoldersTest, WithoutNewsOfOpensTheCheckLooksAgainByTheClock) {
  SetHostHolderFallbackForTesting(true);
  HolderSource& source = HostHolderSource();
  EXPECT_TRUE(source.Watch(files).holders.empty());
  EXPECT_FALSE(HostHolderNotified());
  auto child = Holder("<USERFILE.DAT", "./dosbox");
  // Found within twenty times a look's cost: bounded here by much more.
  HolderReport report;
  for (auto waited = 0ms; report.holders.empty() && waited < 10s; waited += 5ms) {
    report = source.Check(false);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(report.holders.size(), 1u);
  EXPECT_EQ(report.holders[0].program, "dosbox");
}

TEST_F(HostFileHoldersTest, AFileMadeAfterTheWatchIsFoundByAThoroughCheck) {
  files.push_back({DosPathOfHostPath(box.Host("VOTE4.DAT"))});
  HolderSource& source = HostHolderSource();
  EXPECT_TRUE(source.Watch(files).holders.empty());
  box.WriteFile("VOTE4.DAT", "vv");
  auto child = Holder("<VOTE4.DAT", "./dosbox");
  HolderReport report = source.Check(true);
  ASSERT_EQ(report.holders.size(), 1u);
  EXPECT_EQ(report.holders[0].file, 2u);
}

#endif

}  // namespace
}  // namespace platform
