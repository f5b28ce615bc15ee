// The PC text screen and its keyboard: an 80 x 25 screen of code page 437
// cells, each with a colour pair, an active window in which text wraps and
// scrolls, a cursor, the current colour pair, the keyboard, and the video
// cursor shape.
//
// Everything the program shows goes through these calls into one screen
// model. The model is mirrored to the host in one of three forms, chosen by
// ScreenStart(): the full screen on a terminal of at least 80 x 25, the line
// form (each screen line as a UTF-8 text line) otherwise, or, for tests, the
// line form into a string.
//
// Coordinates are 1-based. Window coordinates are absolute screen columns and
// rows; cursor coordinates are relative to the active window.
//
// Every write and every key read first acts on a pending break (see
// platform/process.h): keys waiting are discarded, "^C" and a line end are
// written, and the run ends with exit code 255.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct ColourPair {
  uint8_t foreground;  // 0-15
  uint8_t background;  // 0-7
};

inline bool operator==(ColourPair a, ColourPair b) {
  return a.foreground == b.foreground && a.background == b.background;
}

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Chooses the output form from standard output, TERM and NO_COLOR, sets the
// keyboard up, and starts the model: the whole screen is the window, the
// cursor stands where the terminal's cursor is, the colour is light grey on
// black. The first start also has the operator's break caught (see
// platform/process.h).
void ScreenStart();

// As ScreenStart, but in the line form also on a terminal large enough for
// the full screen: for a report longer than the screen, which the
// terminal's scrollback then holds whole.
void ScreenStartAsLines();

// The model with its line form, without colours, appended to *lineForm
// (not owned) instead of going to standard output, and no keyboard (a key
// read meets the end of input): for a run whose report goes to standard
// output in another form, which still keeps what the screen showed. The
// break is not caught for it.
void ScreenStartInto(std::string* lineForm);

// Hands the terminal back in working order (scrolling region, keyboard
// mode) after writing out what is pending, then writes the run's hints
// (platform/hints.h) to standard error. Safe to call more than once.
void ScreenFinish();

// Writes bytes at the cursor in the current colour pair. 7 rings the bell,
// 8 moves one column left (not past the window's first column), 10 is a line
// feed (scrolling the window on its last row), 13 a carriage return; every
// other byte is shown as its code page 437 glyph.
void ScreenWrite(std::string_view bytes);

void ScreenGotoXY(int column, int row);
int ScreenWhereX();
int ScreenWhereY();

// How often the active window has scrolled since the screen started (a line
// feed or a wrap on its last row). With the cursor rows before and after a
// write, it tells how many rows the write went down, whatever bytes it held.
int ScreenScrollCount();

// Makes the rectangle the active window and puts the cursor at its top left.
void ScreenSetWindow(int left, int top, int right, int bottom);

// Clears the active window in the current colour pair; the cursor goes to
// its top left.
void ScreenClearWindow();

void ScreenSetColour(ColourPair colour);

// The video BIOS cursor-type service (interrupt 10h, function 01h): bit 5 of
// startLine hides the cursor.
void ScreenSetCursorType(uint8_t startLine, uint8_t endLine);

// The next key, waiting while none is there, without echo. An extended key
// arrives as 0 and then its PC scan code. End of input acts as a break.
uint8_t ScreenReadKey();

// On a terminal's keyboard: drops every key typed before now (those read
// ahead and those the terminal still holds), then writes out what is
// pending, so that a question just written (not yet shown) is answered only
// by a key pressed once it is on the screen, and no such key is lost. Keys
// from a pipe or a file are kept: there every byte is a key, in order.
void ScreenDiscardTypeAhead();

// Writes the pending screen output, then one line straight to standard
// output, outside the colours and the window (the run-time error line). The
// line carries its own line end ("\r\n" for the run-time error line) and
// its bytes are written as given; on a full-screen terminal they appear at
// the cursor in the terminal's own colours, and the model follows, so that
// the cursor left at the end lies below the line.
// A pending break is not acted on here.
void ScreenWriteRawLine(std::string_view line);

}  // namespace platform
