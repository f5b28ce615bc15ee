// The PC text screen as memory: 80 x 25 cells, the active window, the
// cursor, the current colour pair, the bell count and the cursor shape.
//
// These functions only change the model; the screen decides what each
// change means for the host's output. Positions here are absolute, 1-based.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen.h"

namespace platform {

struct ScreenCell {
  uint8_t glyph;  // code page 437 byte
  ColourPair colour;
};

struct ScreenModel {
  std::array<std::array<ScreenCell, kScreenColumns>, kScreenRows> cells;  // [row-1][column-1]
  int windowLeft;
  int windowTop;
  int windowRight;
  int windowBottom;
  int column;  // absolute cursor position
  int row;
  ColourPair colour;
  uint8_t cursorStart;  // as last handed to the video service
  uint8_t cursorEnd;
  int bellCount;
};

constexpr ColourPair kLightGreyOnBlack{7, 0};

// A blank light-grey-on-black screen, the whole screen as the window, the
// cursor at the top left and the PC's start-up cursor shape (lines 6-7).
void ResetScreenModel(ScreenModel& model);

ScreenCell& CellAt(ScreenModel& model, int column, int row);

// Puts glyph at the cursor in the current colour; the cursor moves one
// column right and may so stand one column past the window's last column:
// the caller then wraps.
void PutGlyph(ScreenModel& model, uint8_t glyph);
bool CursorPastWindow(const ScreenModel& model);

// Moves the cursor one row down, or, on the window's last row, scrolls the
// window's rows up by one and blanks its last row in the current colour.
// Returns whether it scrolled.
bool AdvanceRow(ScreenModel& model);

void CarriageReturn(ScreenModel& model);
void Backspace(ScreenModel& model);  // not past the window's first column

// Blanks the window in the current colour; the cursor goes to its top left.
void ClearWindow(ScreenModel& model);

// Both return false, changing nothing, when the rectangle or the position
// does not lie on the screen or in the window.
bool SetWindow(ScreenModel& model, int left, int top, int right, int bottom);
bool MoveCursorInWindow(ScreenModel& model, int column, int row);

}  // namespace platform
