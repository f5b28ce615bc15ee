// The operator's break by signal while a purge is under way: the purge that
// has begun completes, the run ends with "^C" and 255, no user is left half
// purged, and USERFILE.IDX stays when the pass did not get to its end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/e2e/long_run.h"
#include "testsupport/posix/pty_child.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Waits until the log holds at least `lines` user lines: "" then, else
// what came instead (the run's end, or the patience running out).
std::string WaitForLoggedUsers(BackgroundRun& run, const Sandbox& box, size_t lines) {
  auto deadline = std::chrono::steady_clock::now() + ChildProcess::kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (LoggedUsers(LogSoFar(box)).size() >= lines) return "";
    ChildEnd end;
    if (run.Ended(&end)) return "the run ended first: " + EndText(end);
    std::this_thread::sleep_for(1ms);
  }
  return "the log named " + std::to_string(LoggedUsers(LogSoFar(box)).size()) + " users after " +
         std::to_string(ChildProcess::kPatience.count()) + " s";
}

struct SignalCase {
  const char* name;
  int signal;
};

class BreakSignalTest : public testing::TestWithParam<SignalCase> {};

TEST_P(BreakSignalTest, LetsTheCurrentPurgeCompleteAndEndsWith255) {
  Sandbox box;
  // The signal comes once three users are logged; the other 1197 purges
  // take long enough that the pass can't end before it, however loaded the
  // machine.
  box.bbs = MakeLongBbs(2400, 2, 41);
  box.Write();
  std::set<int32_t> candidates = Candidates(box.bbs);

  BackgroundRun run(box, {});
  std::string waited = WaitForLoggedUsers(run, box, 3);
  ASSERT_EQ(waited, "") << run.Out();
  run.Signal(GetParam().signal);
  ChildEnd end = run.Wait();

  ASSERT_TRUE(end.Exited()) << EndText(end);
  EXPECT_EQ(end.exitCode, 255);
  std::set<int32_t> logged = LoggedUsers(box.Log());
  // After the screen's last line, standard error's summary: the users
  // purged before the break, and the way back.
  std::string out = run.Out();
  EXPECT_TRUE(out.ends_with(
      "^C\n" + StoppedRunSummary(box, static_cast<int>(logged.size()), "", "the break")))
      << out.substr(out.size() > 300 ? out.size() - 300 : 0);
  EXPECT_EQ(out.find("Runtime error"), std::string::npos);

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

// The same on a terminal, where the screen is drawn in full and the keyboard
// is in raw mode: a SIGTERM while purging ends the run at the next screen
// write, and the terminal's mode and scrolling region are handed back.
TEST(BreakSignalTest, OnATerminalHandsTheTerminalBack) {
  Sandbox box;
  box.bbs = MakeLongBbs(600, 2, 42);
  box.Write();
  std::set<int32_t> candidates = Candidates(box.bbs);

  // The terminal is read all along (a child blocked on a full terminal would
  // never purge), and its cursor query answered: the cursor stands on the
  // last row. A query cut in two by the reads is found once it is whole.
  testsupport::PtyChild child(25, 80);
  size_t unanswered = 0;  // where the bytes not yet searched for a query start
  child.onOutput = [&](std::string_view) {
    size_t query = child.raw.find("\x1b[6n", unanswered);
    unanswered = child.raw.size() > 3 ? child.raw.size() - 3 : 0;
    return std::string(query == std::string::npos ? "" : "\x1b[25;1R");
  };
  child.StartProgram(SIFTER_PROGRAM, {}, box.CurrentDir(), box.environment);

  // The signal goes once the list window has scrolled (so a scrolling
  // region is in use).
  bool signalled = child.WaitFor([&] { return LoggedUsers(LogSoFar(box)).size() >= 30; }, 30s);
  if (signalled) kill(child.pid, SIGTERM);
  child.Wait(30s);
  const std::string& raw = child.raw;

  ASSERT_TRUE(signalled) << "the log named " << LoggedUsers(LogSoFar(box)).size()
                         << " users when the wait ran out or the run ended\n"
                         << raw;
  ASSERT_TRUE(child.ended) << "still running 30 s after the signal";
  ASSERT_TRUE(WIFEXITED(child.status)) << child.status;
  EXPECT_EQ(WEXITSTATUS(child.status), 255);
  size_t caret = raw.rfind("^C");
  ASSERT_NE(caret, std::string::npos);
  EXPECT_NE(raw.rfind("\x1b[6;25r", caret), std::string::npos) << "the list window scrolled";
  EXPECT_NE(raw.find("\x1b[r", caret), std::string::npos)
      << "the scrolling region is reset: " << testing::PrintToString(raw.substr(caret));
  EXPECT_EQ(child.ModeChanges(), "");

  std::set<int32_t> logged = LoggedUsers(box.Log());
  PurgeState state = InspectPurges(box);
  EXPECT_TRUE(state.faults.empty()) << testing::PrintToString(state.faults);
  EXPECT_EQ(state.blanked, logged);
  EXPECT_TRUE(state.incomplete.empty());
  EXPECT_LT(logged.size(), candidates.size());
  EXPECT_TRUE(fs::exists(box.Host("USERFILE.IDX")));
}

}  // namespace
}  // namespace e2e
