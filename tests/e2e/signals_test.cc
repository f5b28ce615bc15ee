// The operator's break by signal while a purge is under way: the purge that
// has begun completes, the run ends with "^C" and 255, no user is left half
// purged, and USERFILE.IDX stays when the pass did not get to its end.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <cstring>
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

// The same on a terminal, where the screen is drawn in full and the keyboard
// is in raw mode: a SIGTERM while purging ends the run at the next screen
// write, and the terminal's mode and scrolling region are handed back.
TEST(BreakSignalTest, OnATerminalHandsTheTerminalBack) {
  Sandbox box;
  box.bbs = MakeLongBbs(600, 2, 42);
  box.Write();
  std::set<int32_t> candidates = Candidates(box.bbs);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  std::vector<std::string> envText;
  for (const auto& [name, value] : box.environment) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& text : envText) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string cwd = box.CurrentDir().string();
  std::vector<std::string> argText = testsupport::LaunchCommand(SIFTER_PROGRAM, {});
  std::vector<char*> argv;
  for (std::string& text : argText) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (chdir(cwd.c_str()) != 0) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ASSERT_GT(pid, 0);

  // Reads the terminal (a child blocked on a full terminal would never
  // purge), answers the cursor query, and sends the signal once the list
  // window has scrolled (so a scrolling region is in use).
  std::string raw;
  bool signalled = false;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        size_t old = raw.size();
        raw.append(buffer, static_cast<size_t>(n));
        if (raw.find("\x1b[6n", old > 4 ? old - 4 : 0) != std::string::npos) {
          ASSERT_EQ(write(master, "\x1b[25;1R", 8), 8);
        }
      }
    }
    std::error_code error;
    if (!signalled && fs::exists(box.Host("SIFTER.LOG"), error) &&
        LoggedUsers(ReadBytes(box.Host("SIFTER.LOG"))).size() >= 30) {
      kill(pid, SIGTERM);
      signalled = true;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      break;
    }
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // What the child wrote just before it ended may still wait in the
  // terminal: the test holds the slave side open, so read until it is quiet.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) break;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    raw.append(buffer, static_cast<size_t>(n));
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  close(slave);
  close(master);

  ASSERT_TRUE(signalled) << raw;
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 255);
  size_t caret = raw.rfind("^C");
  ASSERT_NE(caret, std::string::npos);
  EXPECT_NE(raw.rfind("\x1b[6;25r", caret), std::string::npos) << "the list window scrolled";
  EXPECT_NE(raw.find("\x1b[r", caret), std::string::npos)
      << "the scrolling region is reset: " << testing::PrintToString(raw.substr(caret));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(0, std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc));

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
