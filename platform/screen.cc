// The screen: one screen model, mirrored to the host in the form chosen at
// start, and the keyboard. See platform/screen.h for the contract.
#include "platform/screen.h"

#include <cstdlib>
#include <exception>

#include "platform/hints.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/line_form.h"
#include "platform/process.h"
#include "platform/screen_model.h"
#include "platform/screen_testing.h"
#include "platform/terminal.h"
#include "platform/vt_codes.h"

namespace platform {

namespace {

enum class OutputForm { kFullScreen, kLines };

struct Screen {
  bool started = false;
  bool finished = false;
  OutputForm form = OutputForm::kLines;
  ScreenModel model;
  LineForm lines;
  TerminalScreen terminal;
  Keyboard keyboard;
  bool rawKeyboard = false;           // the terminal's keyboard mode was changed
  std::string pending;                // output not yet handed to the host
  std::string* testOutput = nullptr;  // tests: the line form goes here
  bool toHost = false;                // pending goes to standard output
  bool outputIsTerminal = false;      // BEL goes out
  bool lineReady = false;             // a line is complete: flush at the end of the write
  int windowScrolls = 0;              // how often the active window scrolled
};

Screen screen;

// How long a terminal may take to say where its cursor is.
constexpr int kCursorReportWaitMs = 300;

// ---- Writing to the host ---------------------------------------------------

void Flush() {
  if (screen.pending.empty()) return;
  if (screen.testOutput) *screen.testOutput += screen.pending;
  if (screen.toHost) WriteHostOutput(screen.pending);
  screen.pending.clear();
}

void LeaveRowInLines(int row) {
  if (screen.form != OutputForm::kLines) return;
  size_t before = screen.pending.size();
  LeaveRow(screen.lines, screen.model, row, screen.pending);
  if (screen.pending.size() != before) screen.lineReady = true;
}

// ---- The model and its outputs ----------------------------------------------

void NextRow() {
  ScreenModel& model = screen.model;
  if (model.row < model.windowBottom) {
    ++model.row;
    return;
  }
  if (screen.form == OutputForm::kFullScreen)
    BeforeWindowScroll(screen.terminal, model, screen.pending);
  AdvanceRow(model);
  ++screen.windowScrolls;
  if (screen.form == OutputForm::kFullScreen)
    AfterWindowScroll(screen.terminal, model);
  else
    NoteScroll(screen.lines, model, model.windowTop, model.windowBottom);
}

void LineFeed() {
  if (screen.form == OutputForm::kLines)
    EndRow(screen.lines, screen.model, screen.model.row, screen.pending);
  NextRow();
  screen.lineReady = true;
}

void Glyph(uint8_t b) {
  ScreenModel& model = screen.model;
  int column = model.column;
  if (screen.form == OutputForm::kFullScreen) MarkStale(screen.terminal, column, model.row);
  PutGlyph(model, b);
  if (screen.form == OutputForm::kLines) NoteGlyph(screen.lines, model, column, model.row);
  if (!CursorPastWindow(model)) return;
  LeaveRowInLines(model.row);
  CarriageReturn(model);
  NextRow();
}

void PutByte(uint8_t b) {
  switch (b) {
    case 7:
      ++screen.model.bellCount;
      if (screen.outputIsTerminal) screen.pending += '\a';
      break;
    case 8:
      Backspace(screen.model);
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      CarriageReturn(screen.model);
      break;
    default:
      Glyph(b);
  }
}

// Everything written so far reaches the host: before a key read, a raw line
// and at the end.
void ShowEverything() {
  if (screen.form == OutputForm::kFullScreen) {
    DrawStale(screen.terminal, screen.model, screen.pending);
    PlaceCursor(screen.terminal, screen.model, screen.pending);
  } else {
    ShowWaitingRow(screen.lines, screen.model, screen.model.row, screen.pending);
  }
  Flush();
}

void PutBytes(std::string_view bytes) {
  screen.lineReady = false;
  for (char c : bytes) PutByte(static_cast<uint8_t>(c));
  if (!screen.lineReady) return;
  if (screen.form == OutputForm::kFullScreen) {
    DrawStale(screen.terminal, screen.model, screen.pending);
    PlaceCursor(screen.terminal, screen.model, screen.pending);
  }
  Flush();
}

// ---- The break ------------------------------------------------------------

void ActOnBreak() {
  if (!BreakRequested()) return;
  ClearBreak();
  DiscardKeys(screen.keyboard);
  if (screen.rawKeyboard) DiscardTypedKeys();
  PutBytes("^C\r\n");
  ShowEverything();
  EndRun({255, EndCause::kBreak});
}

// ---- Start ----------------------------------------------------------------

void EnsureStarted() {
  if (!screen.started) ScreenStartForTesting(nullptr, [] { return -1; });
}

// Hands the host's terminal back: its keyboard mode, and no restore left
// armed for a crash.
// After the terminal is handed back, so that a hint lands below the screen
// in the terminal's own colours.
void WriteHints() {
  for (const std::string& hint : TakeHints()) WriteHostErrorOutput(hint + "\n");
}

void ReleaseHostTerminal() {
  if (!screen.toHost) return;
  if (screen.rawKeyboard) RestoreKeyboardMode();
  screen.rawKeyboard = false;
  DisarmTerminalRestore();
}

void ResetScreen() {
  ReleaseHostTerminal();
  screen.started = true;
  screen.finished = false;
  screen.pending.clear();
  screen.testOutput = nullptr;
  screen.toHost = false;
  screen.outputIsTerminal = false;
  screen.windowScrolls = 0;
  ResetScreenModel(screen.model);
}

// Only the real screen is finished on the way out: a test's line form may
// point at a string that no longer exists by then.
void FinishAtExit() {
  if (screen.toHost) ScreenFinish();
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
void StartFullScreen(const HostTerminal& host) {
  int terminalRows = host.rows;
  int terminalColumns = host.columns;
  int column = 1;
  int row = kScreenRows;
  if (host.cursorColumn > 0 && host.cursorRow > 0) {
    column = host.cursorColumn;
    row = host.cursorRow;
  } else if (screen.rawKeyboard) {
    WriteHostOutput("\x1b[6n");
    if (!ReadCursorReport(screen.keyboard, kCursorReportWaitMs, column, row)) {
      column = 1;
      row = kScreenRows;
    }
  }
  StartTerminalAt(screen.terminal, screen.model, column, row, terminalRows, terminalColumns,
                  screen.pending);
}

}  // namespace

namespace {
void StartOnHost(bool fullScreenAllowed) {
  ResetScreen();
  HostTerminal host = StartHostTerminal();
  screen.toHost = true;
  screen.outputIsTerminal = host.outputIsTerminal;
  bool colours = !host.noColour;
  bool bigEnough = host.columns >= kScreenColumns && host.rows >= kScreenRows;
  auto hostInput = [](int timeoutMs) { return ReadHostInput(timeoutMs); };
  if (host.inputIsTerminal) {
    if (host.inputIsPcKeys) {
      StartPlainKeyboard(screen.keyboard, hostInput);
    } else {
      StartDecodingKeyboard(screen.keyboard, hostInput);
    }
    screen.rawKeyboard = StartRawKeyboard();
  } else {
    StartPlainKeyboard(screen.keyboard, hostInput);
  }
  if (host.outputIsTerminal && !host.dumb && bigEnough && fullScreenAllowed) {
    screen.form = OutputForm::kFullScreen;
    ResetTerminalScreen(screen.terminal, colours);
    StartFullScreen(host);
  } else {
    screen.form = OutputForm::kLines;
    ResetLineForm(screen.lines, host.outputIsTerminal && !host.dumb && colours);
  }
  bool fullScreen = screen.form == OutputForm::kFullScreen;
  if (screen.rawKeyboard || fullScreen) ArmTerminalRestore(fullScreen);
  static bool exitHandlersInstalled = false;
  if (!exitHandlersInstalled) {
    std::atexit(FinishAtExit);
    previousTerminate = std::set_terminate(FinishAtTerminate);
    exitHandlersInstalled = true;
  }
}
}  // namespace

void ScreenStart() { StartOnHost(true); }

void ScreenStartAsLines() { StartOnHost(false); }

namespace {
void StartTestKeyboard(std::function<int()> keySource) {
  StartPlainKeyboard(screen.keyboard, [source = std::move(keySource)](int) {
    int key = source ? source() : -1;
    return key < 0 ? kEndOfInput : (key & 0xff);
  });
}
}  // namespace

void ScreenStartForTesting(std::string* lineForm, std::function<int()> keySource) {
  ResetScreen();
  screen.testOutput = lineForm;
  screen.form = OutputForm::kLines;
  ResetLineForm(screen.lines, false);
  StartTestKeyboard(std::move(keySource));
}

void ScreenStartInto(std::string* lineForm) { ScreenStartForTesting(lineForm, nullptr); }

void ScreenStartFullScreenForTesting(std::string* terminalBytes, bool colours, int column, int row,
                                     int terminalRows, std::function<int()> keySource,
                                     int terminalColumns) {
  ResetScreen();
  screen.testOutput = terminalBytes;
  screen.outputIsTerminal = true;
  screen.form = OutputForm::kFullScreen;
  ResetTerminalScreen(screen.terminal, colours);
  StartTerminalAt(screen.terminal, screen.model, column, row, terminalRows, terminalColumns,
                  screen.pending);
  StartTestKeyboard(std::move(keySource));
}

void ScreenFinish() {
  if (!screen.started || screen.finished) return;
  screen.finished = true;
  if (screen.form == OutputForm::kFullScreen) {
    FinishTerminal(screen.terminal, screen.model, screen.pending);
  } else {
    LeaveRowInLines(screen.model.row);
  }
  Flush();
  bool toHost = screen.toHost;
  ReleaseHostTerminal();
  if (toHost) WriteHints();
}

void ScreenWrite(std::string_view bytes) {
  EnsureStarted();
  ActOnBreak();
  PutBytes(bytes);
}

void ScreenGotoXY(int column, int row) {
  EnsureStarted();
  int oldRow = screen.model.row;
  if (MoveCursorInWindow(screen.model, column, row) && screen.model.row != oldRow) {
    LeaveRowInLines(oldRow);
    Flush();
  }
}

int ScreenWhereX() {
  EnsureStarted();
  return screen.model.column - screen.model.windowLeft + 1;
}

int ScreenWhereY() {
  EnsureStarted();
  return screen.model.row - screen.model.windowTop + 1;
}

int ScreenScrollCount() {
  EnsureStarted();
  return screen.windowScrolls;
}

void ScreenSetWindow(int left, int top, int right, int bottom) {
  EnsureStarted();
  int oldRow = screen.model.row;
  if (SetWindow(screen.model, left, top, right, bottom) && screen.model.row != oldRow) {
    LeaveRowInLines(oldRow);
    Flush();
  }
}

void ScreenClearWindow() {
  EnsureStarted();
  ScreenModel& model = screen.model;
  ClearWindow(model);
  if (screen.form == OutputForm::kFullScreen)
    MarkWindowStale(screen.terminal, model);
  else
    NoteClear(screen.lines, model, model.windowTop, model.windowBottom);
}

void ScreenSetColour(ColourPair colour) {
  EnsureStarted();
  screen.model.colour = ColourPair{static_cast<uint8_t>(colour.foreground & 15),
                                   static_cast<uint8_t>(colour.background & 7)};
}

ColourPair ScreenColour() {
  EnsureStarted();
  return screen.model.colour;
}

void ScreenSetCursorType(uint8_t startLine, uint8_t endLine) {
  EnsureStarted();
  screen.model.cursorStart = startLine;
  screen.model.cursorEnd = endLine;
  if (screen.form == OutputForm::kFullScreen) AppendCursorShape(screen.pending, startLine, endLine);
}

uint8_t ScreenReadKey() {
  EnsureStarted();
  for (;;) {
    ActOnBreak();
    ShowEverything();
    int key = ReadKey(screen.keyboard);
    if (key >= 0) return static_cast<uint8_t>(key);
    if (key == kEndOfInput) RequestBreak();  // nobody is there to answer
  }
}

void ScreenDiscardTypeAhead() {
  EnsureStarted();
  if (!screen.rawKeyboard) return;
  // Dropped before what is pending is shown: a key typed once the question
  // is on the screen is never lost, however fast it comes.
  DiscardKeys(screen.keyboard);
  DiscardTypedKeys();
  ShowEverything();
}

void ScreenWriteRawLine(std::string_view line) {
  EnsureStarted();
  if (screen.form == OutputForm::kFullScreen) {
    WriteLineAtCursor(screen.terminal, screen.model, line, screen.pending);
    Flush();
    return;
  }
  LeaveRowInLines(screen.model.row);
  screen.pending += line;
  Flush();
}

ScreenCell ScreenCellAt(int column, int row) {
  EnsureStarted();
  return CellAt(screen.model, column, row);
}

uint8_t ScreenCursorStartByte() {
  EnsureStarted();
  return screen.model.cursorStart;
}

uint8_t ScreenCursorEndByte() {
  EnsureStarted();
  return screen.model.cursorEnd;
}

int ScreenBellCount() {
  EnsureStarted();
  return screen.model.bellCount;
}

}  // namespace platform
