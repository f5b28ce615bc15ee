// The journal of the run in progress: one file in the journal store
// (platform/journal_store.h) that says, ahead of every change the run makes
// to the BBS, what the changed bytes held before, so that sifter-undo can
// put them back. The bytes are those of journal/entries.h.
//
// Like the log, it is a service of the whole run: opened once, written
// from the places where the changes are made, closed at the end. With no
// journal open every call below does nothing, and the run is exactly the
// designed one.
//
// Each entry is handed to the host before the call returns (no sync, as
// the BBS's files get none). When the store fails, the run stops before
// the change the entry was to describe: through the run-time error stop,
// with the host's error number at the journal's location (the journal's
// role; the create step, or the step of the entry's type), and with a hint
// on standard error naming the journal's host path and the host's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "bbsfiles/runtime_error.h"
#include "platform/journal_store.h"
#include "platform/process.h"

namespace journal {

// What the journal's first entries record of the run.
struct JournalStart {
  std::vector<std::string> arguments;
  std::string sysPathsPath;  // SYSPATHS.CFG as opened
  bbsfiles::SystemPaths paths;
  std::string logPath;  // the log about to be created
};

// Creates the run's journal in store and writes its first entries: the
// start (time, the host folder, the drives, the arguments, SYSPATHS.CFG),
// the host folders of the data, mail and system directories, and what lies
// at the log's path now, which creating the log replaces (read through the
// Env in use: bbsfiles::ReadPreviousLog). Called after SYSPATHS.CFG is
// loaded and before the log is created.
void OpenJournal(platform::JournalStore& store, const JournalStart& start);
bool JournalIsOpen();

// The user file the pass opened (its DOS path as opened) and its record
// count, before the column header is shown.
void JournalUserFile(const std::string& dosPath, int32_t userCount);
// A purged user's record as read, before anything of that user changes.
void JournalUser(int32_t userNumber, const bbsfiles::UserRecord& user);
// A message of the user, as just read, before it is marked and written.
void JournalMail(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                 const bbsfiles::MailRecord& message);
// VOTE<topic>.DAT before the user's slot is written: its size and the
// slotBytes (0 to 2) of the slot that it held.
void JournalVote(int32_t topic, int32_t userNumber, int32_t sizeBefore, const uint8_t* slot,
                 size_t slotBytes);
// The pass has visited every record; before the index is looked for.
void JournalPassEnd();
// The index about to be deleted.
void JournalIndex(const std::string& dosPath);

// Records how the run ended (nullopt: normally) and closes the journal. A
// failure here changes nothing of the run's end; it only leaves a hint.
void CloseJournal(const std::optional<platform::RunEnded>& ending);

}  // namespace journal
