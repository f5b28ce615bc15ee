// Every line Sifter shows on screen or writes to SIFTER.LOG in a run, apart
// from the error messages and the prompt.
#pragma once

#include <cstdint>
#include <string>

#include "bbsfiles/records.h"

namespace console {

// Clears the screen; the title on rows 1-3 and in the log.
void ShowTitle();
// The column header on rows 4-5 and in the log; rows 6-25 become the list
// window with the cursor at its first row.
void ShowColumnHeader();
// The screen part of each of the two, for a run without a log.
void ShowTitleOnScreen();
void ShowColumnHeaderOnScreen();
// One candidate line at the cursor, ending with a line end.
void ShowCandidateLine(int32_t userNumber, const bbsfiles::UserRecord& user);
// The check mark in column 1 of the last candidate line, called at column 1
// of the emptied prompt row below it: the row above the cursor, or the line's
// first row when the line took more rows (it wrapped, or its handle moved the
// cursor down), counted by the cursor's own moves. The cursor ends at column
// 1 of the prompt row.
void MarkConfirmedLine();
// The purged user's log line, handed to the host before this returns.
void LogPurgedUser(int32_t userNumber, const bbsfiles::UserRecord& user);
// The whole screen as window again, cleared, and the two closing lines.
void ShowClosing();

// The log's text of the title, of the column header and of one purged
// user's line, each line ended by CR LF: exactly what ShowTitle,
// ShowColumnHeader and LogPurgedUser hand to the log, so that sifter-undo
// can tell a run's log from the journal.
std::string TitleLogText();
std::string ColumnHeaderLogText();
std::string PurgedUserLogText(int32_t userNumber, const bbsfiles::UserRecord& user);

}  // namespace console
