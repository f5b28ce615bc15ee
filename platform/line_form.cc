#include "platform/line_form.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/vt_codes.h"

namespace platform {

namespace {

// Byte 0 shows as blank on the PC, like the space.
bool IsBlank(uint8_t glyph) { return glyph == ' ' || glyph == 0; }

bool RowBlank(const ScreenModel& model, int row) {
  for (const ScreenCell& cell : model.cells[row - 1])
    if (!IsBlank(cell.glyph)) return false;
  return true;
}

void ForgetRowIfBlank(LineForm& form, const ScreenModel& model, int row) {
  if (!RowBlank(model, row)) return;
  form.furthest[row - 1] = 0;
  form.textSince[row - 1] = false;
}

// Columns from..to of the row (with SGR codes when colours). Each piece
// starts its own colours and ends them, so pieces can follow one another.
std::string CellsText(const LineForm& form, const ScreenModel& model, int row, int from, int to) {
  const auto& cells = model.cells[row - 1];
  std::string text;
  bool coloured = false;
  ColourPair current{};
  for (int column = from; column <= to; ++column) {
    const ScreenCell& cell = cells[column - 1];
    if (form.colours && (!coloured || !(cell.colour == current))) {
      AppendSgr(text, cell.colour);
      current = cell.colour;
      coloured = true;
    }
    text += Cp437Glyph(cell.glyph);
  }
  if (coloured) AppendSgrReset(text);
  return text;
}

// Whether the columns of the shown row that went out still hold what they
// held then, so that the rest can follow them.
bool ShownPartStands(const LineForm& form, const ScreenModel& model) {
  int row = form.shownRow;
  if (form.furthest[row - 1] < form.shownColumns) return false;
  const auto& cells = model.cells[row - 1];
  for (int i = 0; i < form.shownColumns; ++i) {
    if (cells[i].glyph != form.shownCells[i].glyph ||
        !(cells[i].colour == form.shownCells[i].colour))
      return false;
  }
  return true;
}

// The row's text from where what already went out of it ends. A row shown
// waiting gets only its rest; one that changed meanwhile, or any other row
// while one is shown, first ends the shown row's line.
std::string RowTextFromShown(LineForm& form, const ScreenModel& model, int row) {
  int length = form.furthest[row - 1];
  if (form.shownRow == row && ShownPartStands(form, model))
    return CellsText(form, model, row, form.shownColumns + 1, length);
  std::string text = form.shownRow != 0 ? "\n" : "";
  return text + CellsText(form, model, row, 1, length);
}

void WriteRow(LineForm& form, const ScreenModel& model, int row, std::string& out) {
  out += RowTextFromShown(form, model, row);
  out += '\n';
  form.shownRow = 0;
  form.textSince[row - 1] = false;
}

}  // namespace

void ResetLineForm(LineForm& form, bool colours) {
  form.furthest.fill(0);
  form.textSince.fill(false);
  form.colours = colours;
  form.shownRow = 0;
  form.shownColumns = 0;
}

void NoteGlyph(LineForm& form, const ScreenModel& model, int column, int row) {
  form.furthest[row - 1] = std::max(form.furthest[row - 1], column);
  if (IsBlank(model.cells[row - 1][column - 1].glyph))
    ForgetRowIfBlank(form, model, row);
  else
    form.textSince[row - 1] = true;
}

void EndRow(LineForm& form, const ScreenModel& model, int row, std::string& out) {
  WriteRow(form, model, row, out);
}

void LeaveRow(LineForm& form, const ScreenModel& model, int row, std::string& out) {
  if (form.textSince[row - 1] || form.shownRow == row) WriteRow(form, model, row, out);
}

void ShowWaitingRow(LineForm& form, const ScreenModel& model, int row, std::string& out) {
  if (form.shownRow != row && !form.textSince[row - 1]) return;
  out += RowTextFromShown(form, model, row);
  form.shownRow = row;
  form.shownColumns = form.furthest[row - 1];
  form.shownCells = model.cells[row - 1];
}

void NoteScroll(LineForm& form, const ScreenModel& model, int top, int bottom) {
  for (int row = top; row < bottom; ++row) {
    form.furthest[row - 1] = form.furthest[row];
    form.textSince[row - 1] = form.textSince[row];
  }
  form.furthest[bottom - 1] = 0;
  form.textSince[bottom - 1] = false;
  for (int row = top; row <= bottom; ++row) ForgetRowIfBlank(form, model, row);
}

void NoteClear(LineForm& form, const ScreenModel& model, int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    form.textSince[row - 1] = false;
    ForgetRowIfBlank(form, model, row);
  }
}

}  // namespace platform
