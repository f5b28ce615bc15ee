#include "purge/purging_handler.h"

#include <string>

#include "console/prompt.h"
#include "console/report.h"
#include "journal/writer.h"
#include "platform/screen.h"
#include "purge/purge_actions.h"

namespace purge {

namespace {
// Asks about the candidate whose line was just written, then clears the
// question's row and leaves the cursor at its start, where the next line
// goes. 79 spaces, not 80: an 80th would wrap the cursor to the next row.
char AskAboutCandidate() {
  platform::ScreenGotoXY(6, platform::ScreenWhereY());
  char answer = console::AskYesNo("Delete this user?");
  platform::ScreenGotoXY(1, platform::ScreenWhereY() - 1);
  platform::ScreenWrite(std::string(79, ' '));
  platform::ScreenGotoXY(1, platform::ScreenWhereY());
  return answer;
}
}  // namespace

// The entry first: a journal with the user file in it stands for a log
// with the column header (or a run cut short before it).
void PurgingHandler::StartList(const std::string& userFilePath, int32_t userCount) {
  journal::WriteUserFile(userFilePath, userCount);
  console::ShowColumnHeader();
}

CandidateHandler::Answer PurgingHandler::Confirm(int32_t, const bbsfiles::UserRecord&) {
  if (!prompt_) return {true, false};
  return {AskAboutCandidate() == 'Y', true};
}

void PurgingHandler::Purge(int32_t userNumber, bbsfiles::UserRecord& user,
                           bbsfiles::RecordFile& userFile) {
  // Before anything of the user changes, the screen's check mark included:
  // a journal that can't take the entry stops the run with the user as it
  // was.
  journal::WriteUser(userNumber, user);
  if (prompt_) console::MarkConfirmedLine();
  // The line from the record as read, before the purge blanks it.
  console::LogPurgedUser(userNumber, user);
  PurgeUser(paths_, userNumber, user, userFile);
}

void PurgingHandler::FinishList() {
  journal::WritePassEnd();
  RemoveUserIndex(paths_);
}

}  // namespace purge
