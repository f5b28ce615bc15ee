// The full-screen form: the screen model drawn in the top-left 80 x 25 cells
// of an xterm-compatible terminal.
//
// Cells the program writes are marked stale and drawn in one go (a line
// feed, a key read, the end), so output leaves in a few large writes. A
// full-width window scrolls by a terminal scrolling region; a narrower one
// is redrawn.
//
// On a terminal wider than 80 columns, every row the screen draws is also
// erased from column 81 to the terminal's end, once, so that no earlier
// output stands beside the screen, nor scrolls along with the list window,
// nor stays beside the closing lines. A terminal of 80 columns gets the
// same bytes as ever.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/screen_model.h"

namespace platform {

struct TerminalScreen {
  std::array<std::array<bool, kScreenColumns>, kScreenRows> stale;  // [row-1][column-1]
  int cursorColumn;  // where the terminal's cursor is; 0 when unknown
  int cursorRow;
  bool sgrKnown;
  ColourPair sgr;  // the terminal's current colours when sgrKnown
  int regionTop;   // the scrolling region set; 0 for the whole terminal
  int regionBottom;
  bool colours;         // false under NO_COLOR
  int terminalRows;     // the terminal's height; the screen is its top 25 rows
  int terminalColumns;  // its width; the screen is its left 80 columns
  // Wide terminals: the row is blank from column 81 to the terminal's end.
  std::array<bool, kScreenRows> beyondClean;
};

void ResetTerminalScreen(TerminalScreen& term, bool colours);

void MarkStale(TerminalScreen& term, int column, int row);
void MarkWindowStale(TerminalScreen& term, const ScreenModel& model);

// Draws the stale cells and puts the terminal's cursor where the model's is.
void DrawStale(TerminalScreen& term, const ScreenModel& model, std::string& out);
void PlaceCursor(TerminalScreen& term, const ScreenModel& model, std::string& out);

// Called around the model's scroll of its window by one row.
void BeforeWindowScroll(TerminalScreen& term, const ScreenModel& model, std::string& out);
void AfterWindowScroll(TerminalScreen& term, const ScreenModel& model);

// Hands the terminal back: stale cells drawn, the scrolling region the whole
// terminal, colours reset, the cursor at column 1 below the last row in use.
void FinishTerminal(TerminalScreen& term, const ScreenModel& model, std::string& out);

// Writes line's bytes as they are at the model's cursor, after the stale
// cells, in the terminal's own colours and with the whole terminal as the
// scrolling region: text outside the screen's windows and colours. The model
// follows what the terminal did with them (its glyphs in light grey, its
// line end scrolling the whole screen on the terminal's last row), so that
// the cursor left at the end lies below the line.
void WriteLineAtCursor(TerminalScreen& term, ScreenModel& model, std::string_view line,
                       std::string& out);

// Before the first output: the terminal's cursor stands at column, row
// (1-based, as the terminal reported it) of a terminal with terminalRows
// rows and terminalColumns columns. Moves the model's cursor there; a cursor
// below row 25 scrolls the terminal up until it stands on row 25.
void StartTerminalAt(TerminalScreen& term, ScreenModel& model, int column, int row,
                     int terminalRows, int terminalColumns, std::string& out);

}  // namespace platform
