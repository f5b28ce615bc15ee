// The line form of the screen: every line the screen showed, in screen
// order, as a UTF-8 text line ended by "\n".
//
// A row becomes a line when a line feed is written on it, or when the cursor
// leaves it (a cursor move or a wrap) after text other than spaces was written
// on it since its last line. So the spaces that blank a row give no line,
// while a row rewritten with new text (a check mark) appears again. A line
// ended by a line feed keeps the spaces written before its line end; other
// trailing spaces are padding and are trimmed; clearing gives nothing.
#pragma once

#include <array>
#include <string>

#include "platform/screen_model.h"

namespace platform {

struct LineForm {
  std::array<bool, kScreenRows> textSince;  // by absolute row
  bool colours;                             // SGR codes around coloured runs
};

void ResetLineForm(LineForm& form, bool colours);

// Called for every glyph put on row.
void NoteGlyph(LineForm& form, int row, uint8_t glyph);

// A line feed on row: the row is written out whatever it holds, at least
// its first keepColumns columns (the text written before the line end).
void EndRow(LineForm& form, const ScreenModel& model, int row, int keepColumns, std::string& out);

// The cursor leaves row, or the output is finished: written out when text
// was put on it since.
void LeaveRow(LineForm& form, const ScreenModel& model, int row, std::string& out);

// The window's rows moved up by one; its new last row is blank.
void NoteScroll(LineForm& form, int top, int bottom);
void NoteClear(LineForm& form, int top, int bottom);

// The row's text with trailing blanks removed, though never shorter than
// keepColumns (with SGR codes when colours).
std::string RowText(const ScreenModel& model, int row, bool colours, int keepColumns = 0);

}  // namespace platform
