// The log at every kind of stop after it was created: the text still in its
// buffer is written out, so the log holds every line written before the
// stop; and when that last write-out or the close fails too, the stop keeps
// its own message and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/screen_testing.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/report_text.h"
#include "testsupport/run_stop.h"
#include "testsupport/test_screen.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testsupport::BbsFixture;

constexpr int kInjected = 152;

bool IsLog(const std::string& path) { return path.ends_with("SIFTER.LOG"); }

// The host's files, with a log that breaks on request (logBroken, or after
// logWritesBeforeBreak writes of it): from then on every write to it fails
// with 101 and its close with 162 (the handle is still closed). With
// failEmailOpen the open of EMAIL.DAT fails with 152 (and breaks the log at
// the same moment with breakAtEmailOpen).
class BreakingLogEnv : public testsupport::FaultEnv {
 public:
  using FaultEnv::FaultEnv;

  bool logBroken = false;
  bool failEmailOpen = false;
  bool breakAtEmailOpen = false;
  int logWritesBeforeBreak = INT_MAX;
  int failedLogCalls = 0;

  int OpenExisting(const std::string& path, platform::FileHandle* handle) override {
    if (failEmailOpen && path.ends_with("EMAIL.DAT")) {
      logBroken = logBroken || breakAtEmailOpen;
      return kInjected;
    }
    return FaultEnv::OpenExisting(path, handle);
  }
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override {
    if (!IsLog(PathOf(handle))) return FaultEnv::Write(handle, buffer, count, written);
    if (logBroken) {
      ++failedLogCalls;
      *written = 0;
      return 101;
    }
    int result = FaultEnv::Write(handle, buffer, count, written);
    if (++logWrites_ >= logWritesBeforeBreak) logBroken = true;
    return result;
  }
  int Close(platform::FileHandle handle) override {
    bool log = IsLog(PathOf(handle));
    int result = FaultEnv::Close(handle);
    if (logBroken && log) {
      ++failedLogCalls;
      return 162;
    }
    return result;
  }

 private:
  int logWrites_ = 0;
};

struct StopCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(BbsFixture&)> change;
  bool failEmailOpen;
  std::string keys;  // at the prompt; the log breaks when they run out
  int exitCode;
  std::string lastLine;         // how the screen ends; empty: the run-time error line
  std::vector<int32_t> logged;  // user lines before the stop; none: the title only
  bool passStarted;
};

class StopLogTest : public testing::TestWithParam<StopCase> {
 protected:
  struct Outcome {
    int code;
    std::string screen;
    std::string log;
    int failedLogCalls;
  };

  // Users 1 and 3 of four are selected by the default options.
  Outcome Run(const StopCase& c, bool breakLog) {
    testsupport::DriveSandbox sandbox;
    fs::path root = sandbox.root();
    bbs = testsupport::MakeBbs(4, 61);
    bbs.users[0].uploadK = -1;
    bbs.users[2].uploadK = -1;
    if (c.change) c.change(bbs);
    testsupport::InstallBbs(bbs, sandbox);

    BreakingLogEnv env(platform::CurrentEnv());
    env.failEmailOpen = c.failEmailOpen;
    env.breakAtEmailOpen = breakLog;
    // Without a trigger of its own the log breaks once the title's first
    // buffer went out (the title is longer than the buffer), so that the
    // write-out at the stop is the write that fails.
    if (breakLog && !c.failEmailOpen && c.keys.empty()) env.logWritesBeforeBreak = 1;
    Outcome outcome;
    {
      testsupport::ScopedEnv scoped(env);
      platform::ScreenStartForTesting(&outcome.screen, [&, keys = testsupport::KeysOf(c.keys)] {
        int key = keys();
        if (key < 0 && breakLog) env.logBroken = true;
        return key;
      });
      outcome.code = RunSifter(c.args);
      platform::ScreenFinish();
    }
    outcome.failedLogCalls = env.failedLogCalls;
    outcome.log = testsupport::ReadBytes(testsupport::HostPath(bbs, root, "SIFTER.LOG"));
    return outcome;
  }

  // The stop's message last on the screen: its own text, or a run-time
  // error line with its number.
  static bool EndsWithTheStopsMessage(const StopCase& c, const std::string& screen) {
    if (!c.lastLine.empty()) return screen.ends_with(c.lastLine);
    size_t line = screen.rfind("Runtime error ");
    return line != std::string::npos &&
           testsupport::HasRuntimeErrorLine(screen.substr(line), c.exitCode) &&
           screen.find("\r\n", line) == screen.size() - 2;
  }

  std::string LinesBeforeStop(const StopCase& c) const {
    if (!c.passStarted) return testsupport::TitleLog();
    return testsupport::PassLog(bbs, c.logged);
  }

  BbsFixture bbs;
};

TEST_P(StopLogTest, LogHoldsEveryLineWrittenBeforeTheStop) {
  const StopCase& c = GetParam();
  Outcome outcome = Run(c, false);
  EXPECT_EQ(outcome.code, c.exitCode) << outcome.screen;
  EXPECT_TRUE(EndsWithTheStopsMessage(c, outcome.screen)) << outcome.screen;
  EXPECT_EQ(outcome.log, LinesBeforeStop(c));
}

TEST_P(StopLogTest, AFailingLastWriteOutLeavesTheStopsMessageAndCode) {
  const StopCase& c = GetParam();
  Outcome outcome = Run(c, true);
  EXPECT_GT(outcome.failedLogCalls, 0) << "the log never failed";
  EXPECT_EQ(outcome.code, c.exitCode) << outcome.screen;
  EXPECT_TRUE(EndsWithTheStopsMessage(c, outcome.screen)) << outcome.screen;
  // The one run-time error line, if any, is the stop's own.
  size_t first = outcome.screen.find("Runtime error");
  if (first != std::string::npos) {
    EXPECT_EQ(outcome.screen.find("Runtime error", first + 1), std::string::npos) << outcome.screen;
  }
  // What reached the host before the failure: each purged user's line was
  // handed over before the user's records changed; of the title, the first
  // full buffer.
  std::string expected = LinesBeforeStop(c);
  if (!c.passStarted) expected = expected.substr(0, 128);
  EXPECT_EQ(outcome.log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopLogTest,
    testing::Values(
        StopCase{"MalformedOption",
                 {"/ULK=1K"},
                 nullptr,
                 false,
                 "",
                 0,
                 "*** ERROR: Parameter format incorrect - /ULK=1K\n",
                 {},
                 false},
        StopCase{"RatioOverflow", {"/PCR=1E39"}, nullptr, false, "", 205, "", {}, false},
        StopCase{"NoUserFile",
                 {},
                 [](BbsFixture& b) { b.omitted.insert("USERFILE.DAT"); },
                 false,
                 "",
                 0,
                 "*** Error: USERFILE Not Found!\n",
                 {},
                 false},
        StopCase{"FailedOpenDuringAPurge", {}, nullptr, true, "", kInjected, "", {1}, true},
        StopCase{"BreakAtThePrompt", {"/PROMPT"}, nullptr, false, "y", 255, "^C\n", {1}, true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A host write can move part of the text and then report the full disk (the
// first write() of the loop succeeds, the next one fails with ENOSPC). The
// part that went out must not go out again when the stop writes out the
// buffer.
class PartlyWritingLogEnv : public testsupport::FaultEnv {
 public:
  using FaultEnv::FaultEnv;
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override {
    if (!IsLog(PathOf(handle)) || done_) return FaultEnv::Write(handle, buffer, count, written);
    done_ = true;
    FaultEnv::Write(handle, buffer, std::min<size_t>(count, 10), written);
    return 101;
  }

 private:
  bool done_ = false;
};

TEST(StopLogPartialWriteTest, TextPartlyWrittenBeforeAFullDiskIsNotWrittenTwice) {
  testsupport::DriveSandbox sandbox;
  fs::path root = sandbox.root();
  BbsFixture bbs = testsupport::MakeBbs(2, 62);
  testsupport::InstallBbs(bbs, sandbox);

  PartlyWritingLogEnv env(platform::CurrentEnv());
  std::string screen;
  int code = testsupport::RunOnTestScreen(env, &screen, [] { return RunSifter({}); });

  EXPECT_EQ(code, 101) << screen;
  // The title's first full buffer, each byte once.
  EXPECT_EQ(testsupport::ReadBytes(testsupport::HostPath(bbs, root, "SIFTER.LOG")),
            testsupport::TitleLog().substr(0, 128));
}

}  // namespace
}  // namespace app
