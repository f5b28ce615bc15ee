#include "platform/line_form.h"

#include "platform/cp437.h"
#include "platform/vt_codes.h"

namespace platform {

namespace {
// Byte 0 shows as blank on the PC, like the space.
bool IsBlank(uint8_t glyph) { return glyph == ' ' || glyph == 0; }

void WriteRow(LineForm& form, const ScreenModel& model, int row, int keepColumns,
              std::string& out) {
  out += RowText(model, row, form.colours, keepColumns);
  out += '\n';
  form.textSince[row - 1] = false;
}
}  // namespace

void ResetLineForm(LineForm& form, bool colours) {
  form.textSince.fill(false);
  form.colours = colours;
}

void NoteGlyph(LineForm& form, int row, uint8_t glyph) {
  if (!IsBlank(glyph)) form.textSince[row - 1] = true;
}

void EndRow(LineForm& form, const ScreenModel& model, int row, int keepColumns, std::string& out) {
  WriteRow(form, model, row, keepColumns, out);
}

void LeaveRow(LineForm& form, const ScreenModel& model, int row, std::string& out) {
  if (form.textSince[row - 1]) WriteRow(form, model, row, 0, out);
}

void NoteScroll(LineForm& form, int top, int bottom) {
  for (int row = top; row < bottom; ++row) form.textSince[row - 1] = form.textSince[row];
  form.textSince[bottom - 1] = false;
}

void NoteClear(LineForm& form, int top, int bottom) {
  for (int row = top; row <= bottom; ++row) form.textSince[row - 1] = false;
}

std::string RowText(const ScreenModel& model, int row, bool colours, int keepColumns) {
  const auto& cells = model.cells[row - 1];
  int length = kScreenColumns;
  while (length > keepColumns && IsBlank(cells[length - 1].glyph)) --length;
  std::string text;
  bool coloured = false;
  ColourPair current{};
  for (int i = 0; i < length; ++i) {
    if (colours && (!coloured || !(cells[i].colour == current))) {
      AppendSgr(text, cells[i].colour);
      current = cells[i].colour;
      coloured = true;
    }
    text += Cp437Glyph(cells[i].glyph);
  }
  if (coloured) AppendSgrReset(text);
  return text;
}

}  // namespace platform
