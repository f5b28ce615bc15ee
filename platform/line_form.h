// The line form of the screen: every line the screen showed, in screen
// order, as a UTF-8 text line ended by "\n".
//
// One rule gives the text of every line: a row's cells from column 1 to the
// furthest column written since the row was last blank (cleared, scrolled
// in, or overwritten with spaces only). Spaces the program wrote as text are
// so kept, wherever they stand, and a row written again (a check mark) shows
// the same text as before with the new glyph.
//
// A row becomes a line when a line feed is written on it, or when the cursor
// leaves it (a cursor move or a wrap) after text other than spaces was put
// on it since its last line; a row holding only spaces gives no line on
// leaving, so the spaces that blank a row show nothing.
//
// Before a key read, the row written so far (a question) goes out without
// its line end; when that row's line is complete only the rest follows, so
// the question is never written twice, on a pipe or a narrow terminal.
#pragma once

#include <array>
#include <string>

#include "platform/screen_model.h"

namespace platform {

struct LineForm {
  std::array<int, kScreenRows> furthest;    // by absolute row; 0 while the row is blank
  std::array<bool, kScreenRows> textSince;  // text other than spaces since the row's last line
  bool colours;                             // SGR codes around coloured runs
  // The row shown before a key read without its line end: its absolute row
  // (0 for none), how many columns went out, and what those cells held.
  int shownRow;
  int shownColumns;
  std::array<ScreenCell, kScreenColumns> shownCells;
};

void ResetLineForm(LineForm& form, bool colours);

// Called after every glyph put at column of row.
void NoteGlyph(LineForm& form, const ScreenModel& model, int column, int row);

// A line feed on row: the row is written out whatever it holds.
void EndRow(LineForm& form, const ScreenModel& model, int row, std::string& out);

// The cursor leaves row, or the output is finished: written out when text
// was put on it since its last line (or it was shown waiting).
void LeaveRow(LineForm& form, const ScreenModel& model, int row, std::string& out);

// Before a key read with the cursor on row: what the row holds beyond what
// went out already, without a line end.
void ShowWaitingRow(LineForm& form, const ScreenModel& model, int row, std::string& out);

// The window's rows moved up by one; its new last row is blank.
void NoteScroll(LineForm& form, const ScreenModel& model, int top, int bottom);
void NoteClear(LineForm& form, const ScreenModel& model, int top, int bottom);

}  // namespace platform
