// Standard output, the console's keyboard and the break on Windows.
//
// Standard output on a console gets the screen's escape sequences as they
// are where the console reads them (Windows 10 and later, with
// ENABLE_VIRTUAL_TERMINAL_PROCESSING); elsewhere (older Windows, Wine) they
// are carried out with the console's own calls (console_vt.h). Redirected
// output is written as bytes, unchanged.
//
// Keys come from the console's key events, which carry PC scan codes
// (console_keys.h); Ctrl-C and Ctrl-Break are console control events, and
// closing the console, logging off and shutting down count as the break
// too: each is acted on at the next console write or key read. A crash
// hands the console back first (crash_restore.h).
#include <windows.h>

#include <cstdlib>
#include <deque>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/console_vt.h"
#include "platform/windows/crash_restore.h"
#include "platform/windows/wide_text.h"

namespace platform {

namespace {

enum class OutputKind { kStream, kConsoleVt, kConsoleCalls };

struct Console {
  bool started = false;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE in = INVALID_HANDLE_VALUE;
  OutputKind output = OutputKind::kStream;
  bool outputModeSaved = false;
  DWORD outputMode = 0;
  bool inputModeSaved = false;  // StartRawKeyboard changed it
  DWORD inputMode = 0;
  SHORT windowLeft = 0;  // the console window's place in its buffer
  SHORT windowTop = 0;
  ConsoleVt vt;
  std::deque<uint8_t> keys;  // bytes of key events read, not yet taken
  bool resetScreen = false;  // a crash resets the scrolling region and colours
};
Console console;

HANDLE breakEvent = nullptr;

// Runs on a thread of its own, which the host starts for each event.
void CancelBlockedRead();

BOOL WINAPI OnControlEvent(DWORD event) {
  RequestBreak();
  if (breakEvent != nullptr) SetEvent(breakEvent);
  CancelBlockedRead();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The host ends the process once this returns: a purge under way gets
  // the few seconds it allows to reach the next write or key read.
  Sleep(4000);
  return TRUE;
}

// ---- Console cells through the console's own calls -------------------------

class Win32Cells : public ConsoleCells {
 public:
  void Write(int column, int row, std::wstring_view text, uint16_t attribute) override {
    COORD at = At(column, row);
    DWORD done = 0;
    WriteConsoleOutputCharacterW(console.out, text.data(), static_cast<DWORD>(text.size()), at,
                                 &done);
    FillConsoleOutputAttribute(console.out, attribute, static_cast<DWORD>(text.size()), at, &done);
  }
  void Blank(int column, int row, int count, uint16_t attribute) override {
    if (count <= 0) return;
    COORD at = At(column, row);
    DWORD done = 0;
    FillConsoleOutputCharacterW(console.out, L' ', static_cast<DWORD>(count), at, &done);
    FillConsoleOutputAttribute(console.out, attribute, static_cast<DWORD>(count), at, &done);
  }
  void ScrollUp(int top, int bottom, uint16_t attribute) override {
    SHORT left = console.windowLeft;
    SHORT right = static_cast<SHORT>(console.windowLeft + console.vt.columns - 1);
    SMALL_RECT region = {left, static_cast<SHORT>(console.windowTop + top), right,
                         static_cast<SHORT>(console.windowTop + bottom)};
    SMALL_RECT moved = region;
    moved.Top = static_cast<SHORT>(region.Top + 1);
    CHAR_INFO fill = {};
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = attribute;
    if (moved.Top <= moved.Bottom) {
      ScrollConsoleScreenBufferW(console.out, &moved, &region, COORD{left, region.Top}, &fill);
    } else {
      Blank(0, top, console.vt.columns, attribute);
    }
  }
  void MoveCursor(int column, int row) override {
    SetConsoleCursorPosition(console.out, At(column, row));
  }
  void CursorShape(bool visible, int size) override {
    CONSOLE_CURSOR_INFO info = {static_cast<DWORD>(size), visible ? TRUE : FALSE};
    SetConsoleCursorInfo(console.out, &info);
  }
  void Beep() override {
    DWORD done = 0;
    WriteConsoleW(console.out, L"\a", 1, &done, nullptr);
  }

 private:
  static COORD At(int column, int row) {
    return COORD{static_cast<SHORT>(console.windowLeft + column),
                 static_cast<SHORT>(console.windowTop + row)};
  }
};

// ---- Start ----------------------------------------------------------------

bool EnvironmentSet(const wchar_t* name, const wchar_t* exactly = nullptr) {
  wchar_t value[16];
  DWORD got = GetEnvironmentVariableW(name, value, 16);
  if (got == 0) return false;
  if (exactly == nullptr) return true;
  return got < 16 && std::wstring_view(value, got) == exactly;
}

bool SameCursor(COORD a, COORD b) { return a.X == b.X && a.Y == b.Y; }

// Whether the console reads escape sequences itself: a console that takes
// the mode but does not (Wine's) writes the sequence as text, and the
// cursor moves. The cells it wrote over are put back.
bool ConsoleReadsSequences(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO before = {};
  if (!GetConsoleScreenBufferInfo(out, &before)) return false;
  constexpr int kProbe = 3;
  CHAR_INFO saved[kProbe] = {};
  SMALL_RECT area = {before.dwCursorPosition.X, before.dwCursorPosition.Y,
                     static_cast<SHORT>(before.dwCursorPosition.X + kProbe - 1),
                     before.dwCursorPosition.Y};
  bool haveSaved = ReadConsoleOutputW(out, saved, COORD{kProbe, 1}, COORD{0, 0}, &area);
  DWORD done = 0;
  WriteConsoleW(out, L"\x1b[m", kProbe, &done, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO after = {};
  GetConsoleScreenBufferInfo(out, &after);
  if (SameCursor(before.dwCursorPosition, after.dwCursorPosition)) return true;
  if (haveSaved) WriteConsoleOutputW(out, saved, COORD{kProbe, 1}, COORD{0, 0}, &area);
  SetConsoleCursorPosition(out, before.dwCursorPosition);
  return false;
}

void RestoreOutputMode() {
  if (console.outputModeSaved) SetConsoleMode(console.out, console.outputMode);
  console.outputModeSaved = false;
}

void RestoreConsoleAtExit() {
  RestoreKeyboardMode();
  RestoreOutputMode();
}

void StartOutput(HostTerminal& terminal) {
  DWORD mode = 0;
  console.output = OutputKind::kStream;
  if (!GetConsoleMode(console.out, &mode)) return;
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!GetConsoleScreenBufferInfo(console.out, &info)) return;
  terminal.outputIsTerminal = true;
  console.windowLeft = info.srWindow.Left;
  console.windowTop = info.srWindow.Top;
  terminal.columns = info.srWindow.Right - info.srWindow.Left + 1;
  terminal.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  int column = info.dwCursorPosition.X - info.srWindow.Left + 1;
  int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  if (column >= 1 && column <= terminal.columns && row >= 1 && row <= terminal.rows) {
    terminal.cursorColumn = column;
    terminal.cursorRow = row;
  } else {
    terminal.cursorColumn = 1;
    terminal.cursorRow = terminal.rows;
  }
  console.outputMode = mode;
  console.outputModeSaved = true;
  if (SetConsoleMode(console.out,
                     mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      ConsoleReadsSequences(console.out)) {
    console.output = OutputKind::kConsoleVt;
    return;
  }
  SetConsoleMode(console.out, mode | ENABLE_PROCESSED_OUTPUT);
  console.output = OutputKind::kConsoleCalls;
  ConsoleVt& vt = console.vt;
  vt = ConsoleVt{};
  vt.columns = terminal.columns;
  vt.rows = terminal.rows;
  vt.ownAttribute = vt.attribute = info.wAttributes;
  vt.column = terminal.cursorColumn;
  vt.row = terminal.cursorRow;
  CONSOLE_CURSOR_INFO cursor = {};
  if (GetConsoleCursorInfo(console.out, &cursor)) {
    vt.cursorVisible = cursor.bVisible;
    vt.cursorSize = static_cast<int>(cursor.dwSize);
  }
}

}  // namespace

HostTerminal StartHostTerminal() {
  if (!console.started) {
    breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    std::atexit(RestoreConsoleAtExit);
    console.started = true;
  }
  RestoreOutputMode();
  console.out = GetStdHandle(STD_OUTPUT_HANDLE);
  console.in = GetStdHandle(STD_INPUT_HANDLE);
  HostTerminal terminal;
  StartOutput(terminal);
  DWORD inputMode = 0;
  terminal.inputIsTerminal = GetConsoleMode(console.in, &inputMode) != 0;
  terminal.inputIsPcKeys = terminal.inputIsTerminal;
  // A Windows console reads the sequences, or has them carried out, whatever
  // TERM says; TERM=dumb still asks for plain lines.
  terminal.dumb = EnvironmentSet(L"TERM", L"dumb");
  wchar_t noColour[2];
  terminal.noColour = GetEnvironmentVariableW(L"NO_COLOR", noColour, 2) > 0;
  return terminal;
}

namespace {

void WriteBytes(HANDLE handle, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(handle, bytes.data() + done, want, &n, nullptr) || n == 0) return;
    done += n;
  }
}

void WriteText(HANDLE handle, std::string_view utf8) {
  std::wstring wide = Utf8ToWide(utf8);
  size_t done = 0;
  while (done < wide.size()) {
    DWORD n = 0;
    if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done), &n,
                       nullptr) ||
        n == 0) {
      return;
    }
    done += n;
  }
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void WriteHostOutput(std::string_view bytes) {
  if (!console.started) console.out = GetStdHandle(STD_OUTPUT_HANDLE);
  switch (console.output) {
    case OutputKind::kStream:
      WriteBytes(console.out, bytes);
      break;
    case OutputKind::kConsoleVt:
      WriteText(console.out, bytes);
      break;
    case OutputKind::kConsoleCalls: {
      Win32Cells cells;
      PlayOnConsole(console.vt, cells, bytes);
      break;
    }
  }
}

void WriteHostErrorOutput(std::string_view bytes) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(err)) {
    WriteText(err, bytes);
  } else {
    WriteBytes(err, bytes);
  }
}

// ---- The keyboard -----------------------------------------------------------

bool StartRawKeyboard() {
  RestoreKeyboardMode();
  DWORD mode = 0;
  if (!GetConsoleMode(console.in, &mode)) return false;
  // Key events one at a time, no echo, no line editing; Ctrl-C stays a
  // control event (processed input), so it is the break.
  DWORD raw =
      (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                                  ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) |
      ENABLE_PROCESSED_INPUT;
  if (!SetConsoleMode(console.in, raw)) return false;
  console.inputMode = mode;
  console.inputModeSaved = true;
  return true;
}

void RestoreKeyboardMode() {
  if (!console.inputModeSaved) return;
  SetConsoleMode(console.in, console.inputMode);
  console.inputModeSaved = false;
}

void DiscardTypedKeys() {
  console.keys.clear();
  if (IsConsole(console.in)) FlushConsoleInputBuffer(console.in);
}

namespace {

// Milliseconds left before deadline (below 0: no limit).
DWORD Left(ULONGLONG deadline, int timeoutMs) {
  if (timeoutMs < 0) return INFINITE;
  ULONGLONG now = GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

bool TakeBreak() {
  if (!BreakRequested()) return false;
  ResetEvent(breakEvent);
  return true;
}

int ReadConsoleKey(int timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (!console.keys.empty()) {
      int b = console.keys.front();
      console.keys.pop_front();
      return b;
    }
    if (TakeBreak()) return kInterrupted;
    HANDLE waits[2] = {console.in, breakEvent};
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, Left(deadline, timeoutMs));
    if (woke == WAIT_TIMEOUT) return kTimedOut;
    if (woke == WAIT_OBJECT_0 + 1) continue;  // the break: taken above
    if (woke != WAIT_OBJECT_0) return kEndOfInput;
    INPUT_RECORD record = {};
    DWORD got = 0;
    if (!ReadConsoleInputW(console.in, &record, 1, &got)) return kEndOfInput;
    if (got == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    ConsoleKey key;
    key.down = event.bKeyDown;
    key.virtualKey = event.wVirtualKeyCode;
    key.scanCode = event.wVirtualScanCode;
    key.character = event.uChar.UnicodeChar;
    key.controlState = event.dwControlKeyState;
    std::string bytes = PcKeyBytes(key);
    for (WORD i = 0; i < (event.wRepeatCount == 0 ? 1 : event.wRepeatCount); ++i) {
      for (char c : bytes) console.keys.push_back(static_cast<uint8_t>(c));
    }
  }
}

// A blocking read of standard input (a pipe, a file) is cancelled by a
// break (CancelSynchronousIo from the control event's thread); what the
// host can't cancel ends when the next byte comes.
HANDLE readingThread = nullptr;
volatile LONG blockedInRead = 0;

void CancelBlockedRead() {
  if (blockedInRead && readingThread != nullptr) CancelSynchronousIo(readingThread);
}

int ReadStreamByte() {
  if (readingThread == nullptr) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &readingThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
  }
  if (TakeBreak()) return kInterrupted;
  unsigned char b = 0;
  DWORD got = 0;
  InterlockedExchange(&blockedInRead, 1);
  // A break that came just before the read began is seen here; one that
  // comes during it cancels it.
  BOOL ok = !BreakRequested() && ReadFile(console.in, &b, 1, &got, nullptr);
  DWORD error = ok ? 0 : GetLastError();
  InterlockedExchange(&blockedInRead, 0);
  if (BreakRequested() && (!ok || got == 0)) {
    TakeBreak();
    return kInterrupted;
  }
  if (!ok || got == 0) return error == ERROR_OPERATION_ABORTED ? kInterrupted : kEndOfInput;
  return b;
}

// A wait with a limit, on a pipe the host can look into: nothing there
// before the limit is kTimedOut. On other pipes (Wine's) and files the
// byte is read without a limit.
int ReadPipeByte(int timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  while (timeoutMs >= 0) {
    if (TakeBreak()) return kInterrupted;
    DWORD available = 0;
    if (!PeekNamedPipe(console.in, nullptr, 0, nullptr, &available, nullptr)) break;
    if (available > 0) break;
    DWORD left = Left(deadline, timeoutMs);
    if (left == 0) return kTimedOut;
    WaitForSingleObject(breakEvent, left < 10 ? left : 10);
  }
  return ReadStreamByte();
}

}  // namespace

int ReadHostInput(int timeoutMs) {
  if (!console.started) console.in = GetStdHandle(STD_INPUT_HANDLE);
  if (breakEvent == nullptr) breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (IsConsole(console.in)) return ReadConsoleKey(timeoutMs);
  if (GetFileType(console.in) == FILE_TYPE_PIPE) return ReadPipeByte(timeoutMs);
  return ReadStreamByte();
}

// ---- A crash ---------------------------------------------------------------

namespace {

void HandBackAfterCrash() {
  RestoreKeyboardMode();
  if (console.resetScreen) {
    if (console.output == OutputKind::kConsoleVt) {
      WriteText(console.out, "\x1b[r\x1b[0m\r\n");
    } else if (console.output == OutputKind::kConsoleCalls) {
      WriteHostOutput("\x1b[r\x1b[0m\r\n");
    }
  }
  RestoreOutputMode();
}

}  // namespace

void ArmTerminalRestore(bool resetScreen) {
  console.resetScreen = resetScreen;
  ArmCrashRestore(HandBackAfterCrash);
}

void DisarmTerminalRestore() { DisarmCrashRestore(); }

}  // namespace platform
