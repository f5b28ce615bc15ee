// The screen's terminal output played on a console that does not read
// escape sequences itself (Windows before 10, Wine): the few sequences that
// platform/vt_codes.h writes are carried out with the console's own calls,
// the text is written as cells.
//
// What is understood: printable UTF-8, CR, LF (which returns to the first
// column too, as the console's and a terminal's output processing have it), BS; ESC D (index); CSI
// row;column H; CSI top;bottom r and CSI r (scrolling region, cursor home);
// CSI K (erase to the line's end); CSI ... m (the colours of vt_codes.h, and
// 0 for the console's own); CSI ?25 h/l and CSI n SP q (cursor shown, hidden,
// block or underline); BEL. Anything else is dropped. The cursor wraps as an
// xterm's does: after the last column it waits for the next glyph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What the interpreter needs of a console. Coordinates are 0-based cells of
// the console's visible window.
class ConsoleCells {
 public:
  virtual ~ConsoleCells() = default;
  // Writes text (one cell per UTF-16 unit) from column, row onward.
  virtual void Write(int column, int row, std::wstring_view text, uint16_t attribute) = 0;
  // Blanks count cells from column, row onward.
  virtual void Blank(int column, int row, int count, uint16_t attribute) = 0;
  // Moves rows top + 1 to bottom up by one; row bottom is blanked.
  virtual void ScrollUp(int top, int bottom, uint16_t attribute) = 0;
  virtual void MoveCursor(int column, int row) = 0;
  // Size in percent of a cell (100 a block, 25 an underline), or hidden.
  virtual void CursorShape(bool visible, int size) = 0;
  virtual void Beep() = 0;
};

struct ConsoleVt {
  int columns = 80;  // the console window's size
  int rows = 25;
  uint16_t ownAttribute = 7;  // the console's colours as found: SGR 0
  uint16_t attribute = 7;
  int column = 1;  // 1-based, as the sequences count
  int row = 1;
  bool pendingWrap = false;
  int regionTop = 0;  // 0: the whole window
  int regionBottom = 0;
  bool cursorVisible = true;
  int cursorSize = 25;
  std::string sequence;  // an escape sequence read in part
  std::string utf8;      // a character read in part
};

// The PC colour pair's console attribute (PC colour numbers are the
// console's: blue 1, green 2, red 4, bright 8; the background shifted 4).
uint16_t ConsoleAttribute(int foreground, int background);

// Carries out bytes on console; the cursor is placed at the end.
void PlayOnConsole(ConsoleVt& vt, ConsoleCells& console, std::string_view bytes);

}  // namespace platform
