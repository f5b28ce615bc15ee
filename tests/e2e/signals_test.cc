// The operator's break by signal while a purge is under way: the purge that
// has begun completes, the run ends with "^C" and 255, no user is left half
// purged, and USERFILE.IDX stays when the pass did not get to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/e2e/long_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Waits until the log holds at least `lines` user lines or the run ended.
bool WaitForLoggedUsers(BackgroundRun& run, const Sandbox& box, size_t lines) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    if (fs::exists(box.Host("SIFTER.LOG"), error) &&
        LoggedUsers(ReadBytes(box.Host("SIFTER.LOG"))).size() >= lines) {
      return true;
    }
    int status;
    if (run.Ended(&status)) return false;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

struct SignalCase {
  const char* name;
  int signal;
};

class BreakSignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(BreakSignalTest, LetsTheCurrentPurgeCompleteAndEndsWith255) {
  Sandbox box;
  box.bbs = MakeLongBbs(600, 2, 41);
  box.Write();
  std::set<int32_t> candidates = Candidates(box.bbs);

  BackgroundRun run(box, {});
  ASSERT_TRUE(WaitForLoggedUsers(run, box, 3)) << run.Out();
  run.Signal(GetParam().signal);
  int status = run.Wait();

  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 255);
  std::string out = run.Out();
  EXPECT_TRUE(out.ends_with("^C\n")) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
  EXPECT_EQ(out.find("Runtime error"), std::string::npos);

  std::set<int32_t> logged = LoggedUsers(box.Log());
  PurgeState state = InspectPurges(box);
  EXPECT_TRUE(state.faults.empty()) << testing::PrintToString(state.faults);
  // The break is acted on at a console write, never inside a purge: every
  // logged user is purged whole, and nobody else is touched.
  EXPECT_EQ(state.blanked, logged);
  EXPECT_TRUE(state.incomplete.empty()) << testing::PrintToString(state.incomplete);
  EXPECT_GE(logged.size(), 3u);
  ASSERT_LT(logged.size(), candidates.size()) << "the run ended before the signal came";
  // Logged users are the first candidates, in order.
  EXPECT_TRUE(std::equal(logged.begin(), logged.end(), candidates.begin()));
  EXPECT_TRUE(fs::exists(box.Host("USERFILE.IDX")));
  auto expected = ExpectedTree(box.bbs, box.root(), logged);
  expected.erase(TreeKey(box.root(), box.Host("SIFTER.LOG")));
  EXPECT_TRUE(box.TreeWithoutLog() == expected);
}

INSTANTIATE_TEST_SUITE_P(Signals, BreakSignalTest,
                         testing::Values(SignalCase{"Interrupt", SIGINT},
                                         SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
