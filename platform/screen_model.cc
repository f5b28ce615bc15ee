/*
 * Keeps the text screen as cells, a window and a cursor, and sends nothing to the host. After each
 * PutGlyph the caller asks CursorPastWindow and, if it is true, wraps with CarriageReturn and a
 * row advance. Stored positions are absolute; only MoveCursorInWindow takes window-relative ones.
 * ResetScreenModel must run first, because ScreenModel gives its fields no defaults.
 */
#include "platform/screen_model.h"

namespace platform {

namespace {
constexpr uint8_t kBlank = ' ';

void BlankRow(ScreenModel& model, int row, int left, int right) {
  for (int column = left; column <= right; ++column)
    CellAt(model, column, row) = ScreenCell{kBlank, model.colour};
}
}  // namespace

void ResetScreenModel(ScreenModel& model) {
  for (auto& row : model.cells) row.fill(ScreenCell{kBlank, kLightGreyOnBlack});
  model.windowLeft = 1;
  model.windowTop = 1;
  model.windowRight = kScreenColumns;
  model.windowBottom = kScreenRows;
  model.column = 1;
  model.row = 1;
  model.colour = kLightGreyOnBlack;
  model.cursorStart = 6;
  model.cursorEnd = 7;
  model.bellCount = 0;
}

// No range check: column must be 1-80 and row 1-25, so (80, 25) is cells[24][79].
ScreenCell& CellAt(ScreenModel& model, int column, int row) {
  return model.cells[row - 1][column - 1];
}

void PutGlyph(ScreenModel& model, uint8_t glyph) {
  CellAt(model, model.column, model.row) = ScreenCell{glyph, model.colour};
  ++model.column;
}

bool CursorPastWindow(const ScreenModel& model) { return model.column > model.windowRight; }

bool AdvanceRow(ScreenModel& model) {
  if (model.row < model.windowBottom) {
    ++model.row;
    return false;
  }
  // Copies from the top down, so each row is read before it is overwritten. A one-row window skips
  // the loop and is only blanked.
  for (int row = model.windowTop; row < model.windowBottom; ++row)
    for (int column = model.windowLeft; column <= model.windowRight; ++column)
      CellAt(model, column, row) = CellAt(model, column, row + 1);
  BlankRow(model, model.windowBottom, model.windowLeft, model.windowRight);
  return true;
}

void CarriageReturn(ScreenModel& model) { model.column = model.windowLeft; }

void Backspace(ScreenModel& model) {
  if (model.column > model.windowLeft) --model.column;
}

void ClearWindow(ScreenModel& model) {
  for (int row = model.windowTop; row <= model.windowBottom; ++row)
    BlankRow(model, row, model.windowLeft, model.windowRight);
  model.column = model.windowLeft;
  model.row = model.windowTop;
}

bool SetWindow(ScreenModel& model, int left, int top, int right, int bottom) {
  // All checks come before the first assignment, so a refused rectangle leaves the old window and
  // cursor intact.
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom)
    return false;
  model.windowLeft = left;
  model.windowTop = top;
  model.windowRight = right;
  model.windowBottom = bottom;
  model.column = left;
  model.row = top;
  return true;
}

bool MoveCursorInWindow(ScreenModel& model, int column, int row) {
  // With window columns 10-20, columns 1-11 are accepted, and 11 becomes absolute column 20.
  if (column < 1 || row < 1 || column > model.windowRight - model.windowLeft + 1 ||
      row > model.windowBottom - model.windowTop + 1)
    return false;
  model.column = model.windowLeft + column - 1;
  model.row = model.windowTop + row - 1;
  return true;
}

}  // namespace platform
