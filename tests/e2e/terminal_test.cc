// The console on a real pseudo terminal, read through a terminal emulator:
// the screen drawn, the keys as the terminal sends them, the break, and the
// terminal handed back in working order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/screen.h"
#include "tests/e2e/vterm_screen.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/report_text.h"
#include "testsupport/run_program.h"

namespace {

using sifter_test::VtermScreen;
using namespace std::chrono_literals;

constexpr auto kPatience = 20s;  // generous: CI machines are loaded

// A child process on the slave side of a pseudo terminal; the test holds the
// master and a terminal emulator showing everything the child wrote.
struct PtyChild {
  pid_t pid = -1;
  int master = -1;
  VtermScreen term;
  std::string raw;  // every byte the child wrote
  bool ended = false;
  int status = 0;

  PtyChild(int rows, int columns) : term(rows, columns) {}
  ~PtyChild() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (master >= 0) close(master);
  }

  termios initialMode{};  // the terminal's mode before the child ran

  // Starts body in a child whose standard streams are the terminal.
  void Start(const std::function<int()>& body, const char* termName = "xterm-256color") {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(term.rows);
    size.ws_col = static_cast<unsigned short>(term.columns);
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(master, &initialMode), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(master);
      if (login_tty(slave) != 0) _exit(92);
      setenv("TERM", termName, 1);
      unsetenv("NO_COLOR");
      _exit(body());
    }
    close(slave);
  }

  // The terminal's mode now is the one it had before the child ran.
  void ExpectModeRestored() const {
    termios now{};
    ASSERT_EQ(tcgetattr(master, &now), 0);
    EXPECT_EQ(now.c_lflag, initialMode.c_lflag);
    EXPECT_EQ(now.c_iflag, initialMode.c_iflag);
    EXPECT_EQ(now.c_oflag, initialMode.c_oflag);
    EXPECT_EQ(0, memcmp(now.c_cc, initialMode.c_cc, sizeof now.c_cc));
  }

  // Reads what the child wrote for up to waitMs, answering the terminal's
  // replies (cursor reports) back to it. False once the child's side closed.
  bool Pump(int waitMs) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return true;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    raw.append(buffer, static_cast<size_t>(n));
    term.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    if (!term.replies.empty()) {
      ssize_t written = write(master, term.replies.data(), term.replies.size());
      (void)written;
      term.replies.clear();
    }
    return true;
  }

  bool WaitFor(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!Pump(50)) return done();
    }
    return true;
  }

  bool ScreenHas(const std::string& text) const {
    for (int row = 1; row <= term.rows; ++row)
      if (term.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }

  bool WaitForText(const std::string& text) {
    return WaitFor([&] { return ScreenHas(text); });
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The exit code, after reading the child's last output.
  int Wait() {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      bool open = Pump(50);
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        // The rest of its output, until its side of the terminal closes.
        while (Pump(50) && std::chrono::steady_clock::now() < deadline) {
        }
        ended = true;
      } else if (!open) {
        std::this_thread::sleep_for(10ms);
      }
    }
    if (!ended) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Dump() const {
    std::string text;
    for (int row = 1; row <= term.rows; ++row) text += term.RowText(row) + "\n";
    return text;
  }
};

// In the child: runs a console session the way the program does, ending it
// with ScreenFinish whatever happens.
int ScreenSession(const std::function<void()>& body) {
  int code = 0;
  try {
    platform::ScreenStart();
    body();
  } catch (const platform::RunEnded& ended) {
    code = ended.exitCode;
  }
  platform::ScreenFinish();
  return code;
}

std::string ReadLineCanonically() {
  std::string line;
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

TEST(TerminalTest, ScreenKeysAndTheTerminalHandedBack) {
  PtyChild child(30, 100);
  child.term.Feed("$ old shell line\r\n");
  child.Start([] {
    int code = ScreenSession([] {
      platform::ScreenSetColour({14, 1});
      platform::ScreenWrite("yellow on blue \xc4\xfb\x03\r\n");
      platform::ScreenSetColour({7, 0});
      for (int row = 1; row <= 3; ++row) platform::ScreenWrite("header\r\n");
      platform::ScreenSetWindow(1, 6, 80, 25);
      for (int i = 1; i <= 30; ++i) platform::ScreenWrite("list " + std::to_string(i) + "\r\n");
      platform::ScreenSetCursorType(5, 6);
      platform::ScreenWrite("keys?");
      std::string keys;
      for (uint8_t key = 0; key != 'q';) {
        key = platform::ScreenReadKey();
        keys += " " + std::to_string(key);
      }
      platform::ScreenWrite("\r\nkeys:" + keys + "\r\n");
    });
    // Back in the shell's mode: a line typed is echoed and read whole.
    printf("ready\n");
    fflush(stdout);
    std::string line = ReadLineCanonically();
    printf("got:%s\n", line.c_str());
    for (int i = 0; i < 40; ++i) printf("shell %d\n", i);
    fflush(stdout);
    return code;
  });
  ASSERT_TRUE(child.WaitForText("keys?")) << child.Dump();

  // The screen started below the old line, in the terminal's top-left 80 x 25.
  EXPECT_EQ(child.term.RowText(1), "$ old shell line");
  EXPECT_EQ(child.term.RowText(2), "yellow on blue ─√♥");
  EXPECT_EQ(child.term.Cell(1, 2).foreground, 14);
  EXPECT_EQ(child.term.Cell(1, 2).background, 1);
  EXPECT_EQ(child.term.Cell(1, 3).foreground, 7);
  EXPECT_EQ(child.term.RowText(5), "header");  // outside the list window: kept
  EXPECT_EQ(child.term.RowText(6), "list 12");
  EXPECT_EQ(child.term.RowText(24), "list 30");
  EXPECT_EQ(child.term.RowText(25), "keys?");
  EXPECT_EQ(child.term.linesScrolledOff, 0);
  EXPECT_EQ(child.term.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(child.term.CursorRow(), 25);
  EXPECT_EQ(child.term.CursorColumn(), 6);
  EXPECT_EQ(child.raw.find("list 1\r\n"), std::string::npos) << "drawn, not printed as lines";

  // In raw mode, without echo: sequences arrive as extended keys.
  child.Type("yn\r");
  child.Type("\x1by");     // Alt+Y
  child.Type("\x1bOP");    // F1
  child.Type("\x1b[A");    // Up
  child.Type("\x1b[24~");  // F12
  child.Type("\x1b");      // Escape alone
  std::this_thread::sleep_for(300ms);
  child.Type("q");
  ASSERT_TRUE(child.WaitForText("keys:")) << child.Dump();
  EXPECT_TRUE(child.ScreenHas("keys: 121 110 13 0 21 0 59 0 72 0 134 27 113")) << child.Dump();
  EXPECT_FALSE(child.ScreenHas("yn")) << "keys are not echoed";

  // After the end: the shell's modes again, echo and whole-terminal scrolling.
  ASSERT_TRUE(child.WaitForText("ready")) << child.Dump();
  child.ExpectModeRestored();
  child.Type("abc\r");
  ASSERT_TRUE(child.WaitFor([&] { return child.raw.find("got:abc") != std::string::npos; }))
      << child.Dump();
  EXPECT_NE(child.raw.find("abc\r\ngot:abc\r\n"), std::string::npos) << "typing echoes again";
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_GT(child.term.linesScrolledOff, 10) << "the scrolling region is the whole terminal";
  EXPECT_EQ(child.term.RowText(30), "");
  EXPECT_EQ(child.term.RowText(29), "shell 39");
  EXPECT_EQ(child.term.Cell(1, 29).foreground, -1) << "colours are reset";
}

TEST(TerminalTest, CtrlCAtAKeyReadEndsTheRunWith255) {
  PtyChild child(25, 80);
  child.Start([] {
    return ScreenSession([] {
      platform::ScreenWrite("Delete this user? ");
      platform::ScreenReadKey();
      platform::ScreenWrite("answered");
    });
  });
  ASSERT_TRUE(child.WaitForText("Delete this user?")) << child.Dump();
  child.Type("\x03");
  EXPECT_EQ(child.Wait(), 255);
  EXPECT_TRUE(child.ScreenHas("Delete this user? ^C")) << child.Dump();
  EXPECT_FALSE(child.ScreenHas("answered"));
}

TEST(TerminalTest, BreakDuringOutputIsActedOnAtTheNextWrite) {
  // Ctrl-C typed while no key is read, and the signals that mean the same.
  for (int way : {0, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(way);
    PtyChild child(25, 80);
    child.Start([] {
      return ScreenSession([] {
        platform::ScreenWrite("purging\r\n");
        for (int i = 0; i < 2000 && !platform::BreakRequested(); ++i)
          std::this_thread::sleep_for(10ms);
        platform::ScreenWrite("next line");
      });
    });
    ASSERT_TRUE(child.WaitForText("purging")) << child.Dump();
    if (way == 0)
      child.Type("\x03");
    else
      kill(child.pid, way);
    EXPECT_EQ(child.Wait(), 255);
    EXPECT_EQ(child.term.RowText(1), "purging");
    EXPECT_EQ(child.term.RowText(2), "^C");
    EXPECT_FALSE(child.ScreenHas("next line"));
    child.ExpectModeRestored();
  }
}

TEST(TerminalTest, CrashStillHandsTheTerminalBack) {
  PtyChild child(25, 80);
  child.Start([] {
    platform::ScreenStart();
    platform::ScreenSetWindow(1, 6, 80, 25);
    platform::ScreenWrite("crashing\r\n");
    std::abort();
    return 0;
  });
  EXPECT_EQ(child.Wait(), 128 + SIGABRT);
  EXPECT_TRUE(child.ScreenHas("crashing")) << child.Dump();
  EXPECT_NE(child.raw.find("\x1b[r"), std::string::npos) << "the scrolling region reset";
  child.ExpectModeRestored();
}

TEST(TerminalTest, SmallTerminalGetsColouredLines) {
  PtyChild child(24, 80);
  child.Start([] {
    return ScreenSession([] {
      platform::ScreenSetColour({10, 0});
      platform::ScreenWrite("green line\r\n");
      platform::ScreenGotoXY(1, 10);
      platform::ScreenWrite("Delete this user? ");
      uint8_t key = platform::ScreenReadKey();
      platform::ScreenWrite(std::string(1, static_cast<char>(key)) + "\r\n");
    });
  });
  ASSERT_TRUE(child.WaitForText("Delete this user?")) << child.Dump();
  child.Type("n");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.term.RowText(1), "green line");
  EXPECT_EQ(child.term.Cell(1, 1).foreground, 10);
  EXPECT_EQ(child.term.RowText(2), "Delete this user? n");  // the row shown waiting, then whole
  EXPECT_EQ(child.raw.find("\x1b[10;"), std::string::npos) << "no cursor addressing";
}

TEST(TerminalTest, NoColorLeavesTheColoursOut) {
  PtyChild child(25, 80);
  child.Start([] {
    setenv("NO_COLOR", "1", 1);
    return ScreenSession([] {
      platform::ScreenSetColour({12, 4});
      platform::ScreenWrite("plain\r\n");
    });
  });
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.term.RowText(1), "plain");
  EXPECT_EQ(child.term.Cell(1, 1).foreground, -1);
  EXPECT_EQ(child.raw.find("\x1b[0;"), std::string::npos);
}

TEST(TerminalTest, DumbTerminalGetsPlainLines) {
  PtyChild child(25, 80);
  child.Start(
      [] {
        return ScreenSession([] {
          platform::ScreenSetColour({12, 4});
          platform::ScreenWrite("plain\r\n");
          platform::ScreenSetCursorType(5, 6);
        });
      },
      "dumb");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.raw, "plain\r\n");  // the terminal's own line end processing
}

// Starts sifter without arguments in dir, with a PATH that finds nothing,
// below a shell prompt already on the terminal's first row.
void StartSifterAtAPrompt(PtyChild& child, const std::filesystem::path& dir) {
  child.term.Feed("$ sifter\r\n");
  child.Start([&] {
    if (chdir(dir.c_str()) != 0) return 90;
    setenv("PATH", (dir / "nowhere").c_str(), 1);
    setenv("SIFTER_JOURNAL", "off", 1);
    testsupport::ExecProgram(SIFTER_PROGRAM, {});
    return 91;
  });
}

TEST(TerminalTest, SifterStopsAtTheCursorAndHandsTheTerminalBack) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sifter-terminal-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  PtyChild child(25, 80);
  StartSifterAtAPrompt(child, dir);
  EXPECT_EQ(child.Wait(), 0);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(child.term.RowText(1), "$ sifter");
  EXPECT_EQ(child.term.RowText(2), "* Fatal Error: SYSPATHS.CFG not found!");
  EXPECT_EQ(child.term.RowText(3), "");
  EXPECT_EQ(child.term.RowText(5), "\\VBBS directory must be in your Path.");
  EXPECT_EQ(child.term.CursorRow(), 6);
  EXPECT_EQ(child.term.CursorColumn(), 1);
  child.ExpectModeRestored();
}

TEST(TerminalTest, RuntimeErrorLineGoesOutAsItIs) {
  // A SYSPATHS.CFG shorter than its record stops the run with error 100.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sifter-terminal-error-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  testsupport::WriteBytes(dir / "SYSPATHS.CFG", std::string(100, ' '));
  PtyChild child(25, 80);
  StartSifterAtAPrompt(child, dir);
  EXPECT_EQ(child.Wait(), 100);
  std::filesystem::remove_all(dir);
  std::string line = child.term.RowText(2);
  EXPECT_TRUE(testsupport::IsRuntimeErrorLine(line + "\r\n", 100)) << child.Dump();
  // Its bytes as they are, in the terminal's own colours, at the cursor (the
  // terminal's output processing adds a CR before the LF).
  EXPECT_NE(child.raw.find("\x1b[0m" + line + "\r\r\n"), std::string::npos) << child.raw;
  EXPECT_EQ(child.term.Cell(1, 2).foreground, -1);
  EXPECT_EQ(child.term.CursorRow(), 3);
  EXPECT_EQ(child.term.CursorColumn(), 1);
  child.ExpectModeRestored();
}

TEST(TerminalTest, ClosedPipeDoesNotKillTheRun) {
  // sifter ... | head -1: the reader goes away while users are being purged;
  // the purge must run to its end rather than die half done.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    int code = ScreenSession([] {
      platform::ScreenWrite("first line\r\n");
      sleep(1);  // the reader has gone by now
      for (int i = 0; i < 1000; ++i) platform::ScreenWrite("a line nobody reads\r\n");
    });
    _exit(code == 0 ? 7 : code);
  }
  close(fds[1]);
  char buffer[64];
  ASSERT_GT(read(fds[0], buffer, sizeof buffer), 0);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

#ifdef SIFTER_MKBBS_PROGRAM
// sifter /ULK=0 > list.txt & : a run in the background that never reads a
// key must neither be stopped by the terminal nor change its mode.
TEST(TerminalTest, BackgroundRunNeedingNoAnswerJustRuns) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sifter-terminal-background-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(testsupport::RunProgram({SIFTER_MKBBS_PROGRAM, {(dir / "c").string()}, "/", {}, {}, 60})
                .exitCode,
            0);
  std::filesystem::path list = dir / "list.txt";
  PtyChild child(25, 80);
  child.Start([&] {
    // The child leads the terminal's session and its foreground group, as a
    // shell does; the job gets a process group of its own.
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      int out = open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(93);
      if (chdir((dir / "c" / "VBBS").c_str()) != 0) _exit(90);
      setenv("SIFTER_DRIVE_C", (dir / "c").c_str(), 1);
      setenv("SIFTER_JOURNAL", (dir / "journal").c_str(), 1);
      testsupport::ExecProgram(SIFTER_PROGRAM, {"/ULK=0"});
      _exit(91);
    }
    setpgid(job, job);
    if (tcgetpgrp(STDIN_FILENO) == job) return 94;  // not in the background after all
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) return 95;
    if (WIFSTOPPED(status)) {  // stopped by the terminal: report which signal
      int signal = WSTOPSIG(status);
      kill(job, SIGKILL);
      waitpid(job, &status, 0);
      return 100 + signal;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 96;
  });
  EXPECT_EQ(child.Wait(), 0) << "SIGTTOU is " << SIGTTOU << ", SIGTTIN " << SIGTTIN;
  child.ExpectModeRestored();
  std::string out = testsupport::ReadBytes(list);
  EXPECT_EQ(out.rfind(testsupport::TitleScreen() + testsupport::HeaderScreen(), 0), 0u) << out;
  std::string closing = testsupport::ClosingScreen();
  EXPECT_TRUE(out.size() >= closing.size() &&
              out.compare(out.size() - closing.size(), closing.size(), closing) == 0)
      << out;
  EXPECT_EQ(child.raw.find("\x1b"), std::string::npos) << "nothing was sent to the terminal";
  std::filesystem::remove_all(dir);
}

TEST(TerminalTest, SifterPromptOnATerminal) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("sifter-terminal-prompt-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(testsupport::RunProgram({SIFTER_MKBBS_PROGRAM, {(dir / "c").string()}, "/", {}, {}, 60})
                .exitCode,
            0);
  PtyChild child(25, 80);
  child.Start([&] {
    if (chdir((dir / "c" / "VBBS").c_str()) != 0) return 90;
    setenv("SIFTER_DRIVE_C", (dir / "c").c_str(), 1);
    setenv("SIFTER_JOURNAL", (dir / "journal").c_str(), 1);
    testsupport::ExecProgram(SIFTER_PROGRAM, {"/NOTCALLED=30", "/PROMPT"});
    return 91;
  });
  const std::string question = "Delete this user? (Yes/No/Enter=Yes):";
  ASSERT_TRUE(child.WaitForText(question)) << child.Dump();
  EXPECT_EQ(child.term.RowText(2), "   Sifter v1.02 - VBBS User Purger");
  EXPECT_EQ(child.term.Cell(4, 2).foreground, 15);
  EXPECT_EQ(child.term.RowText(7), "     " + question);
  EXPECT_EQ(child.term.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);  // lines 7-7 while asking

  // Alt+Y and F1 are extended keys: they answer nothing.
  child.Type("\x1by\x1bOP");
  std::this_thread::sleep_for(300ms);
  child.Pump(50);
  EXPECT_EQ(child.term.RowText(7), "     " + question) << child.Dump();
  std::string candidate = child.term.RowText(6);

  child.Type("y");
  ASSERT_TRUE(child.WaitFor([&] { return child.term.RowText(6).rfind("√", 0) == 0; }))
      << child.Dump();
  EXPECT_EQ(child.term.RowText(6), "√" + candidate.substr(1));
  EXPECT_EQ(child.term.Cell(1, 6).foreground, 14);  // the yellow check mark
  ASSERT_TRUE(child.WaitFor([&] { return child.term.RowText(8) == "     " + question; }))
      << child.Dump();
  child.Type("\x03");
  EXPECT_EQ(child.Wait(), 255);
  EXPECT_EQ(child.term.RowText(8), "     " + question + " ^C");
  EXPECT_EQ(child.term.CursorRow(), 9);
  child.ExpectModeRestored();
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
