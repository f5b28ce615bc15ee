/*
 * Drives the log through a sandbox folder mapped as drive C and checks the bytes that reach the
 * file, the sizes of the writes and the stop each failing step gives. A FaultEnv laid over the
 * current Env records the operations and can fail or shorten a chosen one. The log is one global
 * state shared by the tests, so the fixture closes it quietly after each of them, also when a stop
 * left it open.
 */
#include "bbsfiles/log_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbsfiles/log_file_testing.h"
#include "platform/process.h"
#include "platform/screen_testing.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/run_stop.h"

namespace bbsfiles {
namespace {

using testsupport::DriveSandbox;
using testsupport::ExitAndScreen;
using testsupport::ExitAndScreenOf;
using testsupport::ExitCodeOf;
using testsupport::FaultEnv;
using testsupport::FileOp;
using testsupport::ScopedEnv;

// The sizes of the writes the log handed to the host.
std::vector<int64_t> WriteSizes(const FaultEnv& env) {
  return testsupport::AmountsOf(testsupport::OperationsOf(env.trace(), FileOp::kWrite));
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ScreenStartForTesting(nullptr, [] { return -1; });
    sandbox.MakeDirectory("DATA");
    sandbox.MapDrive('C', sandbox.root());
  }
  // Runs before the sandbox member is destroyed, so a log left open is closed while its folder is
  // still there.
  void TearDown() override { CloseLogQuietly(); }
  DriveSandbox sandbox;
};

TEST_F(LogFileTest, TextGoesOutInFullBuffersAndTheRestAtClose) {
  FaultEnv env(platform::CurrentEnv());
  ScopedEnv scoped(env);
  sandbox.WriteFile("DATA/sifter.log", "old contents");
  CreateLog("C:\\DATA\\SIFTER.LOG");
  EXPECT_TRUE(LogIsOpen());
  // Creating has already emptied the old file, and the name matched although its case differs.
  EXPECT_EQ(sandbox.ReadFile("DATA/sifter.log"), "");
  std::string line(98, 'a');  // 100 bytes with its line end
  LogWriteLine(line);
  EXPECT_TRUE(WriteSizes(env).empty());
  LogWriteLine(line);
  // 100 + 100 = 200 bytes: the buffer went out once at 128 and 72 bytes wait.
  EXPECT_EQ(WriteSizes(env), std::vector<int64_t>({128}));
  LogWrite(std::string(56, 'b'));  // 72 + 56 = 128: written as soon as full
  EXPECT_EQ(WriteSizes(env), std::vector<int64_t>({128, 128}));
  LogWrite("cc");
  CloseLog();
  EXPECT_FALSE(LogIsOpen());
  EXPECT_EQ(WriteSizes(env), std::vector<int64_t>({128, 128, 2}));
  EXPECT_EQ(sandbox.ReadFile("DATA/sifter.log"),
            line + "\r\n" + line + "\r\n" + std::string(56, 'b') + "cc");
}

TEST_F(LogFileTest, FlushWritesWhatIsThere) {
  CreateLog("C:\\DATA\\SIFTER.LOG");
  LogWriteLine("one");
  EXPECT_EQ(sandbox.ReadFile("DATA/SIFTER.LOG"), "");
  LogFlush();
  EXPECT_EQ(sandbox.ReadFile("DATA/SIFTER.LOG"), "one\r\n");
  LogFlush();  // nothing waiting: nothing written
  CloseLog();
  EXPECT_EQ(sandbox.ReadFile("DATA/SIFTER.LOG"), "one\r\n");
}

TEST_F(LogFileTest, FailuresStopTheRun) {
  struct Case {
    FileOp op;
    // Which operation of kind op is hit, counted from 1.
    int k;
    bool shorten;
    // Not used when shorten is set: the host then reports success, and the log itself makes 101 of
    // the missing bytes.
    int error;
    std::string line;
  };
  // 200 bytes and a line end are written, then the buffer on request, then
  // some more, and the log is closed: three writes and a close.
  const std::vector<Case> cases = {
      {FileOp::kCreate, 1, false, 5, "Runtime error 005 at 1100:0020."},
      {FileOp::kWrite, 1, false, 101, "Runtime error 101 at 1100:0070."},
      {FileOp::kWrite, 1, true, 0, "Runtime error 101 at 1100:0070."},
      {FileOp::kWrite, 2, false, 150, "Runtime error 150 at 1100:00B0."},
      {FileOp::kWrite, 3, true, 0, "Runtime error 101 at 1100:00C0."},
      {FileOp::kClose, 1, false, 162, "Runtime error 162 at 1100:0080."},
  };
  // The 202 bytes go out as 128 when the buffer fills and 74 at the flush; the 4 bytes of "more"
  // go out at the close. So write 1, 2 or 3 picks the step, and with it the location on the
  // screen.
  for (const Case& c : cases) {
    FaultEnv env(platform::CurrentEnv());
    if (c.shorten) {
      env.ShortenOperation(c.op, c.k, 3);
    } else {
      env.FailOperation(c.op, c.k, c.error);
    }
    ScopedEnv scoped(env);
    ExitAndScreen stop = ExitAndScreenOf([] {
      CreateLog("C:\\DATA\\SIFTER.LOG");
      LogWriteLine(std::string(200, 'x'));
      LogFlush();
      LogWrite("more");
      CloseLog();
    });
    EXPECT_EQ(stop.screen, c.line + "\r\n");
    EXPECT_EQ(stop.exitCode, c.shorten ? 101 : c.error);
    // Must run while this case's env is in use, since the handle came from it. After a failed
    // create or close the log already counts as closed and this does nothing.
    CloseLogQuietly();  // never stops, whatever fails
    EXPECT_FALSE(LogIsOpen());
  }
}

// After a write that came up short, only the rest goes out at the stop.
TEST_F(LogFileTest, ShortWriteThenQuietCloseWritesTheRestOnce) {
  FaultEnv env(platform::CurrentEnv());
  env.ShortenOperation(FileOp::kWrite, 1, 50);
  ScopedEnv scoped(env);
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  CreateLog("C:\\DATA\\SIFTER.LOG");
  // The stop comes when character 128 finds the buffer full, so the characters from there on never
  // enter it. Of the 128 bytes 50 went out and 78 stay for the quiet close.
  EXPECT_EQ(ExitCodeOf([&] { LogWrite(text); }), 101);
  EXPECT_EQ(sandbox.ReadFile("DATA/SIFTER.LOG"), text.substr(0, 50));
  CloseLogQuietly();
  EXPECT_EQ(sandbox.ReadFile("DATA/SIFTER.LOG"), text.substr(0, 128));
}

TEST_F(LogFileTest, QuietCloseWritesOutTheBufferAndIgnoresFailures) {
  CreateLog("C:\\DATA\\SIFTER.LOG");
  LogWriteLine("kept");
  CloseLogQuietly();
  EXPECT_FALSE(LogIsOpen());
  EXPECT_EQ(sandbox.ReadFile("DATA/SIFTER.LOG"), "kept\r\n");
  CloseLogQuietly();  // closed already: nothing happens

  FaultEnv env(platform::CurrentEnv());
  env.FailOperation(FileOp::kWrite, 1, 101);
  env.FailOperation(FileOp::kClose, 1, 162);
  ScopedEnv scoped(env);
  CreateLog("C:\\DATA\\SIFTER.LOG");
  LogWriteLine("lost");
  CloseLogQuietly();
  EXPECT_FALSE(LogIsOpen());
  // The failed write did not keep the close from being tried.
  EXPECT_EQ(env.Count(FileOp::kClose), 1);
}

}  // namespace
}  // namespace bbsfiles
