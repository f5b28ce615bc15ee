#include "platform/terminal.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/vt_codes.h"

namespace platform {

namespace {

bool FullWidth(const ScreenModel& model) {
  return model.windowLeft == 1 && model.windowRight == kScreenColumns;
}

bool WideTerminal(const TerminalScreen& term) { return term.terminalColumns > kScreenColumns; }

void MoveTo(TerminalScreen& term, int column, int row, std::string& out) {
  if (term.cursorColumn == column && term.cursorRow == row) return;
  AppendCursorTo(out, column, row);
  term.cursorColumn = column;
  term.cursorRow = row;
}

void DrawCell(TerminalScreen& term, const ScreenModel& model, int column, int row,
              std::string& out) {
  const ScreenCell& cell = model.cells[row - 1][column - 1];
  MoveTo(term, column, row, out);
  if (term.colours && (!term.sgrKnown || !(term.sgr == cell.colour))) {
    AppendSgr(out, cell.colour);
    term.sgr = cell.colour;
    term.sgrKnown = true;
  }
  out += Cp437Glyph(cell.glyph);
  // After the terminal's last column it holds a pending wrap; move explicitly.
  term.cursorColumn = column < kScreenColumns || WideTerminal(term) ? column + 1 : 0;
}

// Erase in line from column 81, in the terminal's own colours: what lies
// beside the screen is the terminal's, not the screen's.
void EraseBeyondScreen(TerminalScreen& term, int row, std::string& out) {
  MoveTo(term, kScreenColumns + 1, row, out);
  if (term.colours && term.sgrKnown) {
    AppendSgrReset(out);
    term.sgrKnown = false;
  }
  AppendEraseToLineEnd(out);
  term.beyondClean[row - 1] = true;
}

bool RowBlank(const ScreenModel& model, int row) {
  for (const ScreenCell& cell : model.cells[row - 1])
    if (cell.glyph != ' ' && cell.glyph != 0) return false;
  return true;
}

void SetRegion(TerminalScreen& term, int top, int bottom, std::string& out) {
  if (term.regionTop == top && term.regionBottom == bottom) return;
  AppendScrollRegion(out, top, bottom);
  term.regionTop = top;
  term.regionBottom = bottom;
  term.cursorColumn = 0;  // setting the region homes the cursor
}

}  // namespace

void ResetTerminalScreen(TerminalScreen& term, bool colours) {
  for (auto& row : term.stale) row.fill(false);
  term.cursorColumn = 0;
  term.cursorRow = 0;
  term.sgrKnown = false;
  term.sgr = ColourPair{0, 0};
  term.regionTop = 0;
  term.regionBottom = 0;
  term.colours = colours;
  term.terminalRows = kScreenRows;
  term.terminalColumns = kScreenColumns;
  term.beyondClean.fill(false);
}

void MarkStale(TerminalScreen& term, int column, int row) {
  term.stale[row - 1][column - 1] = true;
}

void MarkWindowStale(TerminalScreen& term, const ScreenModel& model) {
  for (int row = model.windowTop; row <= model.windowBottom; ++row)
    for (int column = model.windowLeft; column <= model.windowRight; ++column)
      MarkStale(term, column, row);
}

void DrawStale(TerminalScreen& term, const ScreenModel& model, std::string& out) {
  for (int row = 1; row <= kScreenRows; ++row) {
    auto& stale = term.stale[row - 1];
    bool drawn = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!stale[column - 1]) continue;
      DrawCell(term, model, column, row, out);
      stale[column - 1] = false;
      drawn = true;
    }
    if (drawn && WideTerminal(term) && !term.beyondClean[row - 1])
      EraseBeyondScreen(term, row, out);
  }
}

void PlaceCursor(TerminalScreen& term, const ScreenModel& model, std::string& out) {
  MoveTo(term, model.column, model.row, out);
}

void BeforeWindowScroll(TerminalScreen& term, const ScreenModel& model, std::string& out) {
  if (!FullWidth(model)) return;  // redrawn after the scroll instead
  DrawStale(term, model, out);
  SetRegion(term, model.windowTop, model.windowBottom, out);
  MoveTo(term, 1, model.windowBottom, out);
  AppendIndex(out);
}

void AfterWindowScroll(TerminalScreen& term, const ScreenModel& model) {
  if (!FullWidth(model)) {
    MarkWindowStale(term, model);
    return;
  }
  // The terminal scrolled the stale marks' cells too, and what stands
  // beside the screen.
  for (int row = model.windowTop; row < model.windowBottom; ++row) {
    term.stale[row - 1] = term.stale[row];
    term.beyondClean[row - 1] = term.beyondClean[row];
  }
  // The terminal blanks the new row in colours of its own choosing: redraw
  // it, beside the screen too.
  term.stale[model.windowBottom - 1].fill(true);
  term.beyondClean[model.windowBottom - 1] = false;
}

void FinishTerminal(TerminalScreen& term, const ScreenModel& model, std::string& out) {
  DrawStale(term, model, out);
  if (term.regionTop != 0) {
    AppendScrollRegionReset(out);
    term.regionTop = term.regionBottom = 0;
    term.cursorColumn = 0;
  }
  AppendSgrReset(out);
  term.sgrKnown = false;
  int lastUsed = 0;
  for (int row = 1; row <= kScreenRows; ++row)
    if (!RowBlank(model, row)) lastUsed = row;
  int target = std::max(lastUsed + 1, model.column > 1 ? model.row + 1 : model.row);
  if (target <= kScreenRows) {
    MoveTo(term, 1, target, out);
    return;
  }
  MoveTo(term, 1, kScreenRows, out);
  out += "\r\n";
  term.cursorColumn = 0;
}

void StartTerminalAt(TerminalScreen& term, ScreenModel& model, int column, int row,
                     int terminalRows, int terminalColumns, std::string& out) {
  row = std::clamp(row, 1, terminalRows);
  if (column > kScreenColumns) {  // beyond the screen on a wide terminal: start a fresh line
    out += "\r\n";
    column = 1;
    row = std::min(row + 1, terminalRows);
  }
  if (row > kScreenRows) {
    // Scroll the whole terminal until the cursor's line is the screen's last row.
    AppendCursorTo(out, 1, terminalRows);
    for (int i = kScreenRows; i < row; ++i) AppendIndex(out);
    row = kScreenRows;
    AppendCursorTo(out, column, row);
  }
  model.column = std::max(column, 1);
  model.row = row;
  term.cursorColumn = 0;
  term.terminalRows = terminalRows;
  term.terminalColumns = std::max(terminalColumns, kScreenColumns);
}

namespace {

// The terminal's cursor going down a row for text written outside the
// windows. On the terminal's last row the whole terminal scrolls; on a
// taller terminal the cursor leaves the screen's 25 rows, which the model
// cannot hold: its cursor stays on the last row, whose text puts the end's
// cursor below it.
void RawLineDown(const TerminalScreen& term, ScreenModel& model) {
  if (model.row < kScreenRows) {
    ++model.row;
    return;
  }
  if (term.terminalRows > kScreenRows) return;
  for (int row = 1; row < kScreenRows; ++row) model.cells[row - 1] = model.cells[row];
  model.cells[kScreenRows - 1].fill(ScreenCell{' ', kLightGreyOnBlack});
}

}  // namespace

void WriteLineAtCursor(TerminalScreen& term, ScreenModel& model, std::string_view line,
                       std::string& out) {
  DrawStale(term, model, out);
  if (term.regionTop != 0) {
    AppendScrollRegionReset(out);
    term.regionTop = term.regionBottom = 0;
    term.cursorColumn = 0;
  }
  PlaceCursor(term, model, out);
  AppendSgrReset(out);
  term.sgrKnown = false;
  out += line;
  // Where the terminal put each byte: a glyph advances, the last column
  // holds a pending wrap, CR returns, and LF (with the terminal's usual
  // output processing) starts the next row.
  bool pendingWrap = false;
  for (char c : line) {
    if (c == '\r' || c == '\n') {
      if (c == '\n') RawLineDown(term, model);
      model.column = 1;
      pendingWrap = false;
      continue;
    }
    if (pendingWrap) {
      RawLineDown(term, model);
      model.column = 1;
      pendingWrap = false;
    }
    CellAt(model, model.column, model.row) = ScreenCell{static_cast<uint8_t>(c), kLightGreyOnBlack};
    if (model.column < kScreenColumns)
      ++model.column;
    else
      pendingWrap = true;
  }
  term.cursorColumn = 0;  // addressed afresh by the next move
}

}  // namespace platform
