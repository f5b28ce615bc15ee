// The console on a real pseudo terminal, read through a terminal emulator:
// the screen drawn, the keys as the terminal sends them, the break, and the
// terminal handed back in working order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "platform/screen.h"
#include "tests/e2e/sifter_e2e.h"
#include "tests/e2e/vterm_screen.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/posix/command_line.h"
#include "testsupport/posix/pty_child.h"
#include "testsupport/report_text.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace {

using sifter_test::VtermScreen;
using namespace std::chrono_literals;
constexpr auto kPatience = testsupport::PtyChild::kPatience;

// testsupport's child on a pseudo terminal, with a terminal emulator that
// shows everything the child wrote and answers it as a terminal would.
struct PtyChild : testsupport::PtyChild {
  VtermScreen term;

  PtyChild(int rows, int columns) : testsupport::PtyChild(rows, columns), term(rows, columns) {
    onOutput = [this](std::string_view bytes) {
      term.Feed(bytes);
      return std::exchange(term.replies, std::string());
    };
  }

  // The terminal's mode now is the one it had before the child ran.
  void ExpectModeRestored() const { EXPECT_EQ(ModeChanges(), ""); }

  bool ScreenHas(const std::string& text) const {
    for (int row = 1; row <= term.rows; ++row)
      if (term.RowText(row).find(text) != std::string::npos) return true;
    return false;
  }

  bool WaitForText(const std::string& text) {
    return WaitFor([&] { return ScreenHas(text); });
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
  // The child tells the test through a pipe when it has read the Escape key
  // alone, so that the key after it is typed only then, however slowly the
  // child runs: typed sooner, the two would be one key, Alt+Q.
  int escapeRead[2];
  ASSERT_EQ(pipe(escapeRead), 0);
  PtyChild child(30, 100);
  child.term.Feed("$ old shell line\r\n");
  child.Start([&escapeRead] {
    int code = ScreenSession([&escapeRead] {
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
        if (key == 27 && write(escapeRead[1], "e", 1) != 1) return;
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
  pollfd escaped = {escapeRead[0], POLLIN, 0};
  ASSERT_TRUE(child.WaitFor([&] { return poll(&escaped, 1, 0) == 1; }))
      << "the Escape key was not read alone\n"
      << child.Dump();
  close(escapeRead[0]);
  close(escapeRead[1]);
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
  child.StartProgram(SIFTER_PROGRAM, {}, dir,
                     {{"PATH", (dir / "nowhere").string()}, {"TERM", "xterm-256color"}});
}

TEST(TerminalTest, SifterStopsAtTheCursorAndHandsTheTerminalBack) {
  testsupport::TempDir dir;
  PtyChild child(25, 80);
  StartSifterAtAPrompt(child, dir.path);
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.term.RowText(1), "$ sifter");
  EXPECT_EQ(child.term.RowText(2), "* Fatal Error: SYSPATHS.CFG not found!");
  EXPECT_EQ(child.term.RowText(3), "");
  EXPECT_EQ(child.term.RowText(5), "\\VBBS directory must be in your Path.");
  // Below the message, once the terminal is handed back, the hint on
  // standard error: where the search looked.
  EXPECT_TRUE(child.term.RowText(6).starts_with("sifter: SYSPATHS.CFG, on the host "))
      << child.Dump();
  EXPECT_GT(child.term.CursorRow(), 6);
  EXPECT_EQ(child.term.RowText(child.term.CursorRow()), "");
  EXPECT_EQ(child.term.CursorColumn(), 1);
  child.ExpectModeRestored();
}

TEST(TerminalTest, RuntimeErrorLineGoesOutAsItIs) {
  // A SYSPATHS.CFG shorter than its record stops the run with error 100.
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir.path / "SYSPATHS.CFG", std::string(100, ' '));
  PtyChild child(25, 80);
  StartSifterAtAPrompt(child, dir.path);
  EXPECT_EQ(child.Wait(), 100);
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
  testsupport::TempDir tmp;
  const std::filesystem::path& dir = tmp.path;
  ASSERT_EQ(
      testsupport::RunProgram({SIFTER_MKBBS_PROGRAM, {(dir / "c").string()}, "/", {}, {}}).exitCode,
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
}

TEST(TerminalTest, SifterPromptOnATerminal) {
  testsupport::TempDir tmp;
  const std::filesystem::path& dir = tmp.path;
  ASSERT_EQ(
      testsupport::RunProgram({SIFTER_MKBBS_PROGRAM, {(dir / "c").string()}, "/", {}, {}}).exitCode,
      0);
  PtyChild child(25, 80);
  child.StartProgram(SIFTER_PROGRAM, {"/NOTCALLED=30", "/PROMPT"}, dir / "c" / "VBBS",
                     {{"PATH", "/usr/bin:/bin"},
                      {"SIFTER_DRIVE_C", (dir / "c").string()},
                      {"SIFTER_JOURNAL", (dir / "journal").string()},
                      {"TERM", "xterm-256color"}});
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
  // Below it, once the terminal is handed back, standard error's summary:
  // the one user purged before the break, and the way back, in rows of 80.
  EXPECT_EQ(child.term.RowText(9), "sifter: purged 1 user before the break");
  const std::string back =
      "sifter: to put the run back: SIFTER_JOURNAL=" + (dir / "journal").string() + " " +
      SIFTER_UNDO_PROGRAM + " last (from this folder)";
  int rows = static_cast<int>((back.size() + 79) / 80);
  std::string shown;
  for (int row = 10; row < 10 + rows; ++row) shown += child.term.RowText(row);
  EXPECT_EQ(shown, back);
  EXPECT_EQ(child.term.CursorRow(), 10 + rows);
  child.ExpectModeRestored();
}
#endif

// ---- Sifter on fixture BBSes: what the sysop sees ---------------------------

const std::string kQuestion = "     Delete this user? (Yes/No/Enter=Yes):";

// Starts sifter with args on the terminal, from the sandbox's current folder
// with its drive and PATH.
void StartSifterIn(PtyChild& child, const e2e::Sandbox& box, const std::vector<std::string>& args) {
  child.Start([&] {
    if (chdir(box.CurrentDir().c_str()) != 0) return 90;
    for (const auto& [name, value] : box.environment)
      if (name != "TERM") setenv(name.c_str(), value.c_str(), 1);
    testsupport::ExecProgram(SIFTER_PROGRAM, args);
    return 91;
  });
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The row's text in the screen's 80 columns, trailing blanks removed.
std::string ScreenRowText(const PtyChild& child, int row) {
  std::u32string text;
  for (int column = 1; column <= 80; ++column) {
    std::u32string cell = child.term.Cell(column, row).text;
    text += cell.empty() ? U" " : cell;
  }
  while (!text.empty() && text.back() == U' ') text.pop_back();
  return VtermScreen::Utf8(text);
}

// The first row below row `below` holding the question still waiting for
// its answer; 0 when there is none.
int WaitingQuestionRow(const PtyChild& child, int below = 0) {
  for (int row = below + 1; row <= child.term.rows; ++row)
    if (ScreenRowText(child, row) == kQuestion) return row;
  return 0;
}

// How often text occurs on the terminal's rows.
int CountOnScreen(const PtyChild& child, const std::string& text) {
  int count = 0;
  for (int row = 1; row <= child.term.rows; ++row) {
    std::string line = child.term.RowText(row);
    for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
      ++count;
  }
  return count;
}

// The rows whose first cell holds the check mark.
std::vector<int> MarkedRows(const PtyChild& child) {
  std::vector<int> rows;
  for (int row = 1; row <= child.term.rows; ++row)
    if (StartsWith(child.term.RowText(row), "√")) rows.push_back(row);
  return rows;
}

// User 2's handle holds four control bytes and it has 16 flag letters, so
// that counting bytes as columns would take its line for one of 80 columns
// that wraps. Users 1 and 3 are plain; all three are candidates. Each LastOn
// text names its user, so a line can be told by it whatever the handle did.
void WriteControlByteHandleBbs(e2e::Sandbox& box, char control) {
  box.bbs = testsupport::MakeBbs(3, 77);
  const char* handles[] = {"First", nullptr, "Third"};
  for (int i = 0; i < 3; ++i) {
    testsupport::FixtureUser& user = box.bbs.users[i];
    e2e::MakeCandidate(user);
    user.handle = handles[i] ? handles[i] : "Bell" + std::string(4, control);
    user.flags = i == 1 ? "ABCDEFGHIJKLMNOP" : "";
    user.lastOnText = std::string(3, static_cast<char>('1' + i)) + "000";
  }
  box.Write();
}

struct TerminalSize {
  int rows;
  int columns;
};

// The issue's fixture, answered no and then yes: the check mark lands in
// front of user 2's line, the one confirmed, whatever its handle made the
// cursor do, and nowhere else.
struct ControlCase {
  const char* name;
  char control;
  std::string shownOnItsFirstRow;  // what of user 2's line its first row still shows
};
const ControlCase kControlCases[] = {
    {"bell", 7, "     #2     Bell"},
    {"backspace", 8, "     #2    "},        // "Bell" is written over by the handle's spaces
    {"line feed", 10, "     #2     Bell"},  // the rest of the line is four rows lower
    {"carriage return", 13, "                  222000"},  // the number is written over
};

TEST(SifterScreenTest, CheckMarkLandsOnTheConfirmedUserWhateverItsHandleHolds) {
  for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{40, 120}}) {
    for (const ControlCase& c : kControlCases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(size.columns) + " x " +
                   std::to_string(size.rows));
      e2e::Sandbox box;
      WriteControlByteHandleBbs(box, c.control);
      PtyChild child(size.rows, size.columns);
      StartSifterIn(child, box, {"/PROMPT"});
      ASSERT_TRUE(child.WaitFor([&] { return WaitingQuestionRow(child) == 7; })) << child.Dump();
      EXPECT_TRUE(StartsWith(child.term.RowText(6), "     #1     First")) << child.Dump();
      child.Type("n");
      ASSERT_TRUE(child.WaitFor([&] { return WaitingQuestionRow(child, 7) > 0; })) << child.Dump();
      child.Type("y");
      ASSERT_TRUE(child.WaitFor([&] {
        int row = WaitingQuestionRow(child, 6);
        return row > 0 && child.term.RowText(row - 1).find("333000") != std::string::npos;
      })) << child.Dump();

      EXPECT_EQ(MarkedRows(child), std::vector<int>{7}) << child.Dump();
      EXPECT_TRUE(StartsWith(child.term.RowText(7), "√" + c.shownOnItsFirstRow.substr(1)))
          << child.Dump();
      EXPECT_EQ(child.term.Cell(1, 7).foreground, 14);  // the yellow mark
      EXPECT_TRUE(StartsWith(child.term.RowText(6), "     #1     First")) << child.Dump();
      if (c.control == 7) {
        EXPECT_EQ(child.term.bells, 4);
      }
      child.Type("n");
      EXPECT_EQ(child.Wait(), 0) << child.Dump();
      EXPECT_TRUE(e2e::SameTree(box.TreeWithoutLog(), box.TreeAfterPass({2})));
      EXPECT_EQ(box.Log(), testsupport::PassLog(box.bbs, {2}));
      // A terminal of 80 columns gets no erasing beyond the screen.
      EXPECT_EQ(child.raw.find("\x1b[K") != std::string::npos, size.columns > 80);
    }
  }
}

// The same on a terminal of 80 x 24, too small for the screen: in the line
// form the confirmed user's line comes again with its mark, and only it.
TEST(SifterScreenTest, LineFormMarksTheConfirmedUserWhateverItsHandleHolds) {
  for (const ControlCase& c : kControlCases) {
    SCOPED_TRACE(c.name);
    e2e::Sandbox box;
    WriteControlByteHandleBbs(box, c.control);
    PtyChild child(24, 80);
    StartSifterIn(child, box, {"/PROMPT"});
    for (int question = 1; question <= 3; ++question) {
      ASSERT_TRUE(child.WaitFor([&] {
        return CountOnScreen(child, "Delete this user?") == question;
      })) << child.Dump();
      child.Type(question == 2 ? "y" : "n");
    }
    EXPECT_EQ(child.Wait(), 0) << child.Dump();
    std::vector<int> marked = MarkedRows(child);
    ASSERT_EQ(marked.size(), 1u) << child.Dump();
    EXPECT_TRUE(StartsWith(child.term.RowText(marked[0]), "√" + c.shownOnItsFirstRow.substr(1)))
        << child.Dump();
    EXPECT_EQ(box.Log(), testsupport::PassLog(box.bbs, {2}));
  }
}

// xterm's modified function keys reach the prompt as the PC's extended keys:
// Shift+F6 is 0 and 89 ("Y"), Alt+F7 is 0 and 110 ("n").
TEST(SifterScreenTest, ModifiedFunctionKeysAnswerByTheirPcScanCodes) {
  e2e::Sandbox box;
  box.bbs = testsupport::MakeBbs(2, 78);
  for (testsupport::FixtureUser& user : box.bbs.users) e2e::MakeCandidate(user);
  box.Write();
  PtyChild child(25, 80);
  StartSifterIn(child, box, {"/PROMPT"});
  ASSERT_TRUE(child.WaitFor([&] { return WaitingQuestionRow(child) == 7; })) << child.Dump();
  child.Type("\x1b[17;2~");  // Shift+F6
  ASSERT_TRUE(child.WaitFor([&] { return WaitingQuestionRow(child) == 8; })) << child.Dump();
  EXPECT_EQ(MarkedRows(child), std::vector<int>{6});
  child.Type("\x1b[18;3~");  // Alt+F7
  EXPECT_EQ(child.Wait(), 0) << child.Dump();
  EXPECT_TRUE(e2e::SameTree(box.TreeWithoutLog(), box.TreeAfterPass({1})));
  EXPECT_EQ(box.Log(), testsupport::PassLog(box.bbs, {1}));
}

// A terminal 120 x 40 full of earlier output: every row the 80 x 25 screen
// covers shows only the program's text across the whole width, while the
// list window scrolls and after the closing screen.
TEST(SifterScreenTest, WideTerminalShowsNothingBesideTheScreen) {
  e2e::Sandbox box;
  box.bbs = testsupport::MakeBbs(24, 79);
  for (testsupport::FixtureUser& user : box.bbs.users) e2e::MakeCandidate(user);
  box.Write();
  PtyChild child(40, 120);
  for (int line = 0; line < 45; ++line)
    child.term.Feed(std::string(119, 'o') + std::to_string(line % 10) + "\r\n");
  child.term.Feed("$ sifter /PROMPT\r\n");
  // Each of the screen's rows that shows something from column 81 on.
  auto besideTheScreen = [&] {
    std::string rows;
    for (int row = 1; row <= 25; ++row) {
      std::string text = child.term.RowText(row);
      if (ScreenRowText(child, row) != text) rows += std::to_string(row) + ": " + text + "\n";
    }
    return rows;
  };
  StartSifterIn(child, box, {"/PROMPT"});
  ASSERT_TRUE(child.WaitFor([&] { return WaitingQuestionRow(child) == 7; })) << child.Dump();
  EXPECT_EQ(besideTheScreen(), "") << child.Dump();

  // Twenty-two answers on, the list window has scrolled under the header.
  // Each is typed once its question is on the screen: keys typed before
  // answer nothing.
  for (int answered = 1; answered <= 22; ++answered) {
    child.Type("y");
    std::string next = "#" + std::to_string(answered + 1) + " ";
    ASSERT_TRUE(child.WaitFor([&] {
      int row = WaitingQuestionRow(child, 5);
      return row > 0 && child.term.RowText(row - 1).find(next) != std::string::npos;
    })) << child.Dump();
  }
  EXPECT_TRUE(StartsWith(child.term.RowText(6), "√    #"));
  EXPECT_EQ(child.term.RowText(6).find("#1 "), std::string::npos) << "scrolled away";
  EXPECT_EQ(besideTheScreen(), "") << child.Dump();

  child.Type("y");
  ASSERT_TRUE(child.WaitFor([&] {
    int row = WaitingQuestionRow(child, 5);
    return row > 0 && child.term.RowText(row - 1).find("#24 ") != std::string::npos;
  })) << child.Dump();
  child.Type("y");
  EXPECT_EQ(child.Wait(), 0) << child.Dump();
  EXPECT_EQ(child.term.RowText(1), "Sifter is maintained by the Sifter developers.");
  EXPECT_EQ(child.term.RowText(2), "      Thank you for using Sifter.");
  // Then standard error's summary, once the terminal is handed back: its
  // lines across the whole width, and nothing else.
  int row = 3;
  std::istringstream summary(e2e::EndedRunSummary(box, 24));
  for (std::string line; std::getline(summary, line);) {
    for (size_t at = 0; at < line.size(); at += 120) {
      EXPECT_EQ(child.term.RowText(row++), line.substr(at, 120));
    }
  }
  for (; row <= 25; ++row) EXPECT_EQ(child.term.RowText(row), "") << row;
  EXPECT_EQ(child.term.Cell(100, 10).background, -1) << "beside the screen: the terminal's colours";
  child.ExpectModeRestored();
}

// Keys typed before the question is on the screen answer nothing: the
// Enter that ends the command line typed twice, or the one after a pasted
// command, must not purge a user nobody has seen yet. The keys are typed
// with the terminal's answer to sifter's cursor query at its start, so that
// they come before the question whatever the machine's speed: an Enter
// before the answer lands in what the keyboard reads ahead, one after it in
// what the terminal holds. The question then waits for a key, and "n"
// keeps the user.
void ExpectKeysTypedAheadAnswerNothing(const std::string& before, const std::string& after) {
  e2e::Sandbox box;
  box.bbs = testsupport::MakeBbs(3, 82);
  e2e::MakeCandidate(box.bbs.users[1]);
  box.Write();
  PtyChild child(25, 80);
  bool typedAhead = false;
  child.onOutput = [&](std::string_view bytes) {
    child.term.Feed(bytes);
    std::string replies = std::exchange(child.term.replies, std::string());
    if (typedAhead || replies.find('R') == std::string::npos) return replies;
    typedAhead = true;
    return before + replies + after;
  };
  StartSifterIn(child, box, {"/PROMPT"});
  ASSERT_TRUE(child.WaitFor([&] { return WaitingQuestionRow(child) == 7; })) << child.Dump();
  EXPECT_TRUE(typedAhead);
  std::this_thread::sleep_for(300ms);
  child.Pump(50);
  EXPECT_EQ(WaitingQuestionRow(child), 7) << "answered by a key typed before: " << child.Dump();
  child.Type("n");
  EXPECT_EQ(child.Wait(), 0) << child.Dump();
  EXPECT_TRUE(e2e::SameTree(box.TreeWithoutLog(), box.TreeAfterPass({})));
  EXPECT_EQ(box.Log(), testsupport::PassLog(box.bbs, {}));
}

TEST(SifterScreenTest, KeysTypedBeforeTheQuestionAnswerNothing) {
  {
    SCOPED_TRACE("two Enters read ahead with the cursor report");
    ExpectKeysTypedAheadAnswerNothing("\r\r", "");
  }
  {
    SCOPED_TRACE("two Enters held by the terminal");
    ExpectKeysTypedAheadAnswerNothing("", "\r\r");
  }
  {
    SCOPED_TRACE("a y in each");
    ExpectKeysTypedAheadAnswerNothing("y", "y");
  }
}

// From a pipe every byte waiting is a key, as scripts rely on: two Enters
// sent before the question was written answer it and the next.
TEST(SifterScreenTest, KeysWaitingInAPipeAnswerAsTheyCome) {
  e2e::Sandbox box;
  box.bbs = testsupport::MakeBbs(3, 83);
  e2e::MakeCandidate(box.bbs.users[0]);
  e2e::MakeCandidate(box.bbs.users[2]);
  box.Write();
  testsupport::RunResult run = testsupport::RunProgram(
      {SIFTER_PROGRAM, {"/PROMPT"}, box.CurrentDir(), box.environment, "\r\r", 20});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(e2e::SameTree(box.TreeWithoutLog(), box.TreeAfterPass({1, 3})));
}

// A terminal narrower than the question's 43 columns gets the line form:
// the question is shown before the key is read and once only, its answer
// after it.
TEST(SifterScreenTest, NarrowTerminalShowsEachQuestionOnce) {
  e2e::Sandbox box;
  box.bbs = testsupport::MakeBbs(2, 80);
  for (testsupport::FixtureUser& user : box.bbs.users) e2e::MakeCandidate(user);
  box.Write();
  for (int columns : {40, 30}) {
    SCOPED_TRACE(columns);
    PtyChild child(25, columns);
    StartSifterIn(child, box, {"/PROMPT"});
    ASSERT_TRUE(child.WaitFor([&] { return CountOnScreen(child, "Delete this user?") == 1; }))
        << child.Dump();
    child.Type("n");
    ASSERT_TRUE(child.WaitFor([&] { return CountOnScreen(child, "Delete this user?") >= 2; }))
        << child.Dump();
    child.Type("n");
    EXPECT_EQ(child.Wait(), 0) << child.Dump();
    EXPECT_EQ(CountOnScreen(child, "Delete this user?"), 2) << child.Dump();
    EXPECT_EQ(CountOnScreen(child, "): No"), 2) << child.Dump();
  }
}

// sifter /PROMPT | tee list.txt: the question reaches the pipe before the
// program waits for its answer, and once only.
TEST(SifterScreenTest, QuestionReachesAPipeBeforeTheKeyIsRead) {
  e2e::Sandbox box;
  box.bbs = testsupport::MakeBbs(3, 81);
  e2e::MakeCandidate(box.bbs.users[1]);
  box.Write();
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    if (chdir(box.CurrentDir().c_str()) != 0) _exit(90);
    for (const auto& [name, value] : box.environment) setenv(name.c_str(), value.c_str(), 1);
    testsupport::ExecProgram(SIFTER_PROGRAM, {"/PROMPT"});
    _exit(91);
  }
  close(toChild[0]);
  close(fromChild[1]);
  std::string out;
  auto readFor = [&](std::chrono::milliseconds patience, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fromChild[0], POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(fromChild[0], buffer, sizeof buffer);
      if (n <= 0) return false;
      out.append(buffer, static_cast<size_t>(n));
    }
    return done();
  };
  const std::string before = testsupport::TitleScreen() + testsupport::HeaderScreen() +
                             testsupport::CandidateScreen(box.bbs, 2) + kQuestion + " ";
  bool asked = readFor(kPatience, [&] { return out.size() >= before.size(); });
  EXPECT_TRUE(asked) << out;
  EXPECT_EQ(out, before) << "no key was sent yet";
  ASSERT_EQ(write(toChild[1], "y", 1), 1);
  close(toChild[1]);
  readFor(kPatience, [] { return false; });  // to the end of the output
  close(fromChild[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string line = testsupport::CandidateScreen(box.bbs, 2);
  EXPECT_EQ(out, before + "Yes\n" + "√" + line.substr(1) + testsupport::ClosingScreen());
}

// Every line of the line form is the row's text up to the furthest column
// written: a line of exactly 80 columns whose last is a space keeps it, and
// its re-written line with the check mark is the same line.
TEST(SifterScreenTest, EightyColumnLineKeepsItsSpaceInTheLineForm) {
  e2e::Sandbox box;
  box.bbs = testsupport::MakeBbs(1, 82);
  testsupport::FixtureUser& user = box.bbs.users[0];
  user.securityLevel = -32768;  // six columns
  user.postCount = INT_MAX;     // 2147483647.00 posts a call
  user.callCount = 1;
  user.uploadK = INT_MIN;  // -2147483648.00, with nothing downloaded
  user.downloadK = 0;
  user.flags = "";
  box.Write();
  std::string line = testsupport::UserLineText(1, user);
  ASSERT_EQ(line.size(), 80u);
  ASSERT_EQ(line.back(), ' ');

  testsupport::RunResult run = box.Run({"/MINSEC=-32768", "/PROMPT"}, "y");

  EXPECT_EQ(run.exitCode, 0) << run.out;
  // The line wraps; its line end then leaves an empty row, and the check
  // mark goes on its first row.
  EXPECT_EQ(run.out, testsupport::TitleScreen() + testsupport::HeaderScreen() + line + "\n" + "\n" +
                         kQuestion + " Yes\n" + "√" + line.substr(1) + "\n" +
                         testsupport::ClosingScreen());
  EXPECT_EQ(box.Log(), testsupport::PassLog(box.bbs, {1}));
}

}  // namespace
