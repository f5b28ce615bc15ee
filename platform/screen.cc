// The console: one screen model, mirrored to the host in the form chosen at
// start, and the keyboard. See platform/console.h for the contract.
#include "platform/screen.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/keyboard.h"
#include "platform/line_form.h"
#include "platform/posix/crash_restore.h"
#include "platform/process.h"
#include "platform/screen_model.h"
#include "platform/screen_testing.h"
#include "platform/terminal.h"
#include "platform/vt_codes.h"

namespace platform {

namespace {

enum class OutputForm { kFullScreen, kLines };

struct Console {
  bool started = false;
  bool finished = false;
  OutputForm form = OutputForm::kLines;
  ScreenModel model;
  LineForm lines;
  TerminalScreen terminal;
  Keyboard keyboard;
  std::string pending;                // output not yet handed to the host
  std::string* testOutput = nullptr;  // tests: the line form goes here
  bool toHost = false;                // pending goes to standard output
  bool outputIsTerminal = false;      // BEL, and showing a waiting prompt row
  bool lineReady = false;             // a line is complete: flush at the end of the write
  int partialRow = 0;                 // line form on a terminal: row shown before a key read
  bool lineEscapes = false;           // line form may use "erase to end of line"
  int columnBeforeReturn = 0;         // line form: the cursor's column before a CR just written
};

Console console;

// How long a terminal may take to say where its cursor is.
constexpr int kCursorReportWaitMs = 300;

// ---- Writing to the host ---------------------------------------------------

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // a closed pipe or a full disk: the console reports no errors
    }
  }
}

void Flush() {
  if (console.pending.empty()) return;
  if (console.testOutput) *console.testOutput += console.pending;
  if (console.toHost) WriteAll(STDOUT_FILENO, console.pending);
  console.pending.clear();
}

// Lines of the line form pass through here, so that a row already shown
// while waiting for a key is rewritten in place rather than repeated.
void EmitLines(int row, const std::string& text) {
  if (text.empty()) return;
  if (console.partialRow == row) {
    console.pending += '\r';
    if (console.lineEscapes) console.pending += "\x1b[K";
  } else if (console.partialRow != 0) {
    console.pending += '\n';  // that row was left without a line of its own
  }
  console.partialRow = 0;
  console.pending += text;
  console.lineReady = true;
}

void LeaveRowInLines(int row) {
  if (console.form != OutputForm::kLines) return;
  std::string text;
  LeaveRow(console.lines, console.model, row, text);
  EmitLines(row, text);
}

// The line form on a terminal: a row with text waiting for its line (a
// question) is shown before a key read, and rewritten in place later.
void ShowWaitingRow() {
  int row = console.model.row;
  if (!console.outputIsTerminal || !console.lines.textSince[row - 1]) return;
  // Up to the cursor at least, so that the answer is typed after the space.
  EmitLines(row, RowText(console.model, row, console.lines.colours, console.model.column - 1));
  console.partialRow = row;
}

// ---- The model and its outputs ----------------------------------------------

void NextRow() {
  ScreenModel& model = console.model;
  if (model.row < model.windowBottom) {
    ++model.row;
    return;
  }
  if (console.form == OutputForm::kFullScreen)
    BeforeWindowScroll(console.terminal, model, console.pending);
  AdvanceRow(model);
  if (console.form == OutputForm::kFullScreen)
    AfterWindowScroll(console.terminal, model);
  else
    NoteScroll(console.lines, model.windowTop, model.windowBottom);
}

// lineEnd: the cursor's column where the line end began. The line runs at
// least up to it, so that spaces ending the text are kept.
void LineFeed(int lineEnd) {
  if (console.form == OutputForm::kLines) {
    std::string text;
    EndRow(console.lines, console.model, console.model.row, lineEnd - 1, text);
    EmitLines(console.model.row, text);
  }
  NextRow();
  console.lineReady = true;
}

void Glyph(uint8_t b) {
  ScreenModel& model = console.model;
  if (console.form == OutputForm::kFullScreen)
    MarkStale(console.terminal, model.column, model.row);
  else
    NoteGlyph(console.lines, model.row, b);
  PutGlyph(model, b);
  if (!CursorPastWindow(model)) return;
  LeaveRowInLines(model.row);
  CarriageReturn(model);
  NextRow();
}

void PutByte(uint8_t b) {
  // A line end's CR (or CRs) and LF: where the cursor stood before them.
  int lineEnd = console.columnBeforeReturn != 0 ? console.columnBeforeReturn : console.model.column;
  console.columnBeforeReturn = b == 13 ? lineEnd : 0;
  switch (b) {
    case 7:
      ++console.model.bellCount;
      if (console.outputIsTerminal) console.pending += '\a';
      break;
    case 8:
      Backspace(console.model);
      break;
    case 10:
      LineFeed(lineEnd);
      break;
    case 13:
      CarriageReturn(console.model);
      break;
    default:
      Glyph(b);
  }
}

// Everything written so far reaches the host: before a key read, a raw line
// and at the end.
void ShowEverything() {
  if (console.form == OutputForm::kFullScreen) {
    DrawStale(console.terminal, console.model, console.pending);
    PlaceCursor(console.terminal, console.model, console.pending);
  } else {
    ShowWaitingRow();
  }
  Flush();
}

void PutBytes(std::string_view bytes) {
  console.lineReady = false;
  for (char c : bytes) PutByte(static_cast<uint8_t>(c));
  if (!console.lineReady) return;
  if (console.form == OutputForm::kFullScreen) {
    DrawStale(console.terminal, console.model, console.pending);
    PlaceCursor(console.terminal, console.model, console.pending);
  }
  Flush();
}

// ---- The break ------------------------------------------------------------

void ActOnBreak() {
  if (!BreakRequested()) return;
  ClearBreak();
  DiscardKeys(console.keyboard);
  PutBytes("^C\r\n");
  ShowEverything();
  EndRun(255);
}

// ---- Start ----------------------------------------------------------------

void EnsureStarted() {
  if (!console.started) ConsoleStartForTesting(nullptr, [] { return -1; });
}

bool NoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
}

void ResetConsole() {
  console.started = true;
  console.finished = false;
  console.pending.clear();
  console.testOutput = nullptr;
  console.toHost = false;
  console.outputIsTerminal = false;
  console.partialRow = 0;
  console.lineEscapes = false;
  console.columnBeforeReturn = 0;
  ResetScreenModel(console.model);
  RestoreKeyboard(console.keyboard);
  DisarmCrashRestore();
}

// Only the real console is finished on the way out: a test's line form may
// point at a string that no longer exists by then.
void FinishAtExit() {
  if (console.toHost) ConsoleFinish();
}

// An exception nobody catches must still hand the terminal back.
std::terminate_handler previousTerminate = nullptr;
void FinishAtTerminate() {
  FinishAtExit();
  if (previousTerminate) previousTerminate();
  std::abort();
}

// The screen starts where the terminal's cursor is. Without a keyboard on the
// same terminal to read its answer, the cursor is taken to stand at the start
// of a fresh line at the bottom of the screen.
void StartFullScreen(int terminalRows) {
  int column = 1;
  int row = kScreenRows;
  if (console.keyboard.ttyFd >= 0) {
    WriteAll(STDOUT_FILENO, "\x1b[6n");
    if (!ReadCursorReport(console.keyboard, kCursorReportWaitMs, column, row)) {
      column = 1;
      row = kScreenRows;
    }
  }
  StartTerminalAt(console.terminal, console.model, column, row, terminalRows, console.pending);
}

}  // namespace

void ConsoleStart() {
  ResetConsole();
  InstallBreakHandlers();
  signal(SIGPIPE, SIG_IGN);  // a closed pipe must not kill a purge half done
  console.toHost = true;
  console.outputIsTerminal = isatty(STDOUT_FILENO) == 1;
  bool dumb = DumbTerminal();
  bool colours = !NoColour();
  winsize size{};
  bool bigEnough = console.outputIsTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
                   size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows;
  if (isatty(STDIN_FILENO) == 1)
    StartTerminalKeyboard(console.keyboard, STDIN_FILENO);
  else
    StartPlainKeyboard(console.keyboard,
                       [](int timeoutMs) { return ReadByteFromFd(STDIN_FILENO, timeoutMs); });
  if (console.outputIsTerminal && !dumb && bigEnough) {
    console.form = OutputForm::kFullScreen;
    ResetTerminalScreen(console.terminal, colours);
    StartFullScreen(size.ws_row);
  } else {
    console.form = OutputForm::kLines;
    ResetLineForm(console.lines, console.outputIsTerminal && !dumb && colours);
    console.lineEscapes = console.outputIsTerminal && !dumb;
  }
  bool fullScreen = console.form == OutputForm::kFullScreen;
  if (console.keyboard.ttyFd >= 0 || fullScreen)
    ArmCrashRestore(console.keyboard.ttyFd, console.keyboard.savedMode, fullScreen);
  static bool handlersInstalled = false;
  if (!handlersInstalled) {
    std::atexit(FinishAtExit);
    previousTerminate = std::set_terminate(FinishAtTerminate);
    handlersInstalled = true;
  }
}

namespace {
void StartTestKeyboard(std::function<int()> keySource) {
  StartPlainKeyboard(console.keyboard, [source = std::move(keySource)](int) {
    int key = source ? source() : -1;
    return key < 0 ? kEndOfInput : (key & 0xff);
  });
}
}  // namespace

void ConsoleStartForTesting(std::string* lineForm, std::function<int()> keySource) {
  ResetConsole();
  console.testOutput = lineForm;
  console.form = OutputForm::kLines;
  ResetLineForm(console.lines, false);
  StartTestKeyboard(std::move(keySource));
}

void ConsoleStartFullScreenForTesting(std::string* terminalBytes, bool colours, int column, int row,
                                      int terminalRows, std::function<int()> keySource) {
  ResetConsole();
  console.testOutput = terminalBytes;
  console.outputIsTerminal = true;
  console.form = OutputForm::kFullScreen;
  ResetTerminalScreen(console.terminal, colours);
  StartTerminalAt(console.terminal, console.model, column, row, terminalRows, console.pending);
  StartTestKeyboard(std::move(keySource));
}

void ConsoleFinish() {
  if (!console.started || console.finished) return;
  console.finished = true;
  if (console.form == OutputForm::kFullScreen) {
    FinishTerminal(console.terminal, console.model, console.pending);
  } else {
    LeaveRowInLines(console.model.row);
    if (console.partialRow != 0) console.pending += '\n';
    console.partialRow = 0;
  }
  Flush();
  RestoreKeyboard(console.keyboard);
  DisarmCrashRestore();
}

void ConsoleWrite(std::string_view bytes) {
  EnsureStarted();
  ActOnBreak();
  PutBytes(bytes);
}

void ConsoleGotoXY(int column, int row) {
  EnsureStarted();
  console.columnBeforeReturn = 0;
  int oldRow = console.model.row;
  if (MoveCursorInWindow(console.model, column, row) && console.model.row != oldRow) {
    LeaveRowInLines(oldRow);
    Flush();
  }
}

int ConsoleWhereX() {
  EnsureStarted();
  return console.model.column - console.model.windowLeft + 1;
}

int ConsoleWhereY() {
  EnsureStarted();
  return console.model.row - console.model.windowTop + 1;
}

void ConsoleSetWindow(int left, int top, int right, int bottom) {
  EnsureStarted();
  console.columnBeforeReturn = 0;
  int oldRow = console.model.row;
  if (SetWindow(console.model, left, top, right, bottom) && console.model.row != oldRow) {
    LeaveRowInLines(oldRow);
    Flush();
  }
}

void ConsoleClearWindow() {
  EnsureStarted();
  console.columnBeforeReturn = 0;
  ScreenModel& model = console.model;
  ClearWindow(model);
  if (console.form == OutputForm::kFullScreen)
    MarkWindowStale(console.terminal, model);
  else
    NoteClear(console.lines, model.windowTop, model.windowBottom);
}

void ConsoleSetColour(ColourPair colour) {
  EnsureStarted();
  console.model.colour = ColourPair{static_cast<uint8_t>(colour.foreground & 15),
                                    static_cast<uint8_t>(colour.background & 7)};
}

ColourPair ConsoleColour() {
  EnsureStarted();
  return console.model.colour;
}

void ConsoleSetCursorType(uint8_t startLine, uint8_t endLine) {
  EnsureStarted();
  console.model.cursorStart = startLine;
  console.model.cursorEnd = endLine;
  if (console.form == OutputForm::kFullScreen)
    AppendCursorShape(console.pending, startLine, endLine);
}

uint8_t ConsoleReadKey() {
  EnsureStarted();
  for (;;) {
    ActOnBreak();
    ShowEverything();
    int key = ReadKey(console.keyboard);
    if (key >= 0) return static_cast<uint8_t>(key);
    if (key == kEndOfInput) RequestBreak();  // nobody is there to answer
  }
}

void ConsoleWriteRawLine(std::string_view line) {
  EnsureStarted();
  if (console.form == OutputForm::kFullScreen) {
    WriteLineAtCursor(console.terminal, console.model, line, console.pending);
    Flush();
    return;
  }
  LeaveRowInLines(console.model.row);
  console.pending += line;
  Flush();
}

ScreenCell ConsoleCellAt(int column, int row) {
  EnsureStarted();
  return CellAt(console.model, column, row);
}

uint8_t ConsoleCursorStartByte() {
  EnsureStarted();
  return console.model.cursorStart;
}

uint8_t ConsoleCursorEndByte() {
  EnsureStarted();
  return console.model.cursorEnd;
}

int ConsoleBellCount() {
  EnsureStarted();
  return console.model.bellCount;
}

}  // namespace platform
