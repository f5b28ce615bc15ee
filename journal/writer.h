// The journal of the run in progress: one file in the journal store
// (platform/journal_store.h) that says, ahead of every change the run makes
// to the BBS, what the changed bytes held before, so that sifter-undo can
// put them back. The bytes are those of journal/entries.h.
//
// The run sequence owns the writer: it opens it once, after SYSPATHS.CFG is
// loaded, and closes it at the run's end, however the run ends. Like the
// log, the journal is a service of the whole run: the run sequence installs
// its writer as the run's journal (ScopedRunJournal), and the places where
// the changes are made, deep in the pass, write their entries through the
// free functions at the end of this file. With no journal open (none
// installed, or SIFTER_JOURNAL=off) every call does nothing, and the run is
// exactly the designed one.
//
// Each entry is handed to the host before the call returns, and is on
// stable storage before the change it describes reaches the BBS's files:
// the run's file layer is a JournalSyncingEnv, which syncs the journal
// (JournalWriter::SyncBeforeChange) before each create, write, delete or
// truncate that follows new entries. So the entries of a purged user's
// changes to one file, written ahead of them all (purge/mail_scan.h,
// purge/purge_actions.h), take one sync: at most 4 a purged user (the
// record and the log line, EMAIL.DAT, ONELINE.DAT, the vote files) and 3 a
// run (the log's creation, the column header, the end of the pass).
// SIFTER_JOURNAL_SYNC=off leaves the syncs to the store (it then does none).
// When the store fails, the run stops before the change the entry was to
// describe: through the run-time error stop, with the host's error number
// at the journal's location (the journal's role; the create step, the step
// of the entry's type, or the sync step), and with a hint on standard error
// naming the journal's host path and the host's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "bbsfiles/runtime_error.h"
#include "journal/entries.h"
#include "platform/env.h"
#include "platform/journal_store.h"
#include "platform/process.h"

namespace journal {

// What the journal's first entries record of the run.
struct RunStart {
  std::vector<std::string> arguments;
  std::string sysPathsPath;  // SYSPATHS.CFG as opened
  bbsfiles::SystemPaths paths;
  std::string logPath;  // the log about to be created
};

class JournalWriter {
 public:
  JournalWriter() = default;
  // A writer dropped while open closes its file without RUN-END: the run
  // is listed as cut short, which it was.
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Creates the run's journal in store and writes its first entries: the
  // start (time, the host folder, the drives, the arguments, SYSPATHS.CFG),
  // the host folders of the data, mail and system directories, and what
  // lies at the log's path now, which creating the log replaces (read
  // through the Env in use: bbsfiles::ReadPreviousLog). Called once, before
  // the log is created; store must outlive the writer.
  void Open(platform::JournalStore& store, const RunStart& start);
  bool IsOpen() const { return store_ != nullptr; }
  // Whether the journal is open and its store syncs (JournalStore::Syncs).
  bool Syncs() const { return store_ != nullptr && store_->Syncs(); }
  // The run as sifter-undo names it: the journal's file name without
  // ".journal" ("20270102-174352", "20270102-174352-2"); "" until Open
  // created the file. It stays after Close.
  const std::string& RunName() const { return runName_; }

  // The user file the pass opened (its DOS path as opened) and its record
  // count, before the column header is shown.
  void WriteUserFile(const std::string& dosPath, int32_t userCount);
  // A purged user's record as read, before anything of that user changes.
  void WriteUser(int32_t userNumber, const bbsfiles::UserRecord& user);
  // A message of the user, as just read, before it is marked and written.
  void WriteMail(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                 const bbsfiles::MailRecord& message);
  // The same from the two fields the entry holds, as a scan found them.
  void WriteMailFields(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                       const uint8_t* deletedMark, const uint8_t* owner);
  // VOTE<topic>.DAT before the user's slot is written: its size and the
  // slotBytes (0 to 2) of the slot that it held.
  void WriteVote(int32_t topic, int32_t userNumber, int32_t sizeBefore, const uint8_t* slot,
                 size_t slotBytes);
  // The pass has visited every record; before the index is looked for.
  void WritePassEnd();
  // The index about to be deleted.
  void WriteIndex(const std::string& dosPath);

  // Puts the entries written since the last sync on stable storage; does
  // nothing when there are none or the journal is not open. A failure stops
  // the run, before the change that was to follow.
  void SyncBeforeChange();
  // The syncs so far, for the figures and the tests.
  int syncs() const { return syncs_; }

  // A change of the run that did not stay (the read-back after the pass or
  // after a stop). Unlike the entries above, no change follows it: a
  // failure stops nothing and only leaves a hint.
  void WriteReadBack(const ReadBackEntry& entry);

  // Records how the run ended (nullopt: normally) and closes the journal. A
  // failure here changes nothing of the run's end; it only leaves a hint.
  void Close(const std::optional<platform::RunEnded>& ending);

 private:
  void Write(const Entry& entry);
  [[noreturn]] void Fail(const platform::JournalStatus& status, const std::string& doing,
                         bbsfiles::FileStep step);

  platform::JournalStore* store_ = nullptr;  // while open
  platform::JournalHandle handle_ = -1;
  std::string runName_;
  bool failed_ = false;    // a write failed: its hint is given, no second one
  uint64_t written_ = 0;   // bytes handed to the store whole
  bool syncing_ = false;   // the store syncs (JournalStore::Syncs, taken at the open)
  bool unsynced_ = false;  // entries written since the last sync, when it syncs
  int syncs_ = 0;
  uint32_t failedEntryAt_ = kNoFailedEntry;
  int32_t userCount_ = 0;
  int32_t purged_ = 0;
};

// Installs writer as the run's journal for the scope's life; the one
// installed before comes back after it.
class ScopedRunJournal {
 public:
  explicit ScopedRunJournal(JournalWriter& writer);
  ~ScopedRunJournal();
  ScopedRunJournal(const ScopedRunJournal&) = delete;
  ScopedRunJournal& operator=(const ScopedRunJournal&) = delete;

 private:
  JournalWriter* previous_;
};

// The file layer of a journaled run: every call goes to the Env it wraps,
// and a call that changes a file (create, write, delete, truncate) first
// has the run's journal sync what was written since its last sync.
class JournalSyncingEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  int Create(const std::string& dosPath, platform::FileHandle* handle) override;
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override;
  int Delete(const std::string& dosPath) override;
  int Truncate(platform::FileHandle handle, int32_t size) override;
};

// The run's journal: the writer installed, each call as the writer's own;
// nothing when none is installed or it is not open.
bool IsOpen();
bool Syncs();
void WriteUserFile(const std::string& dosPath, int32_t userCount);
void WriteUser(int32_t userNumber, const bbsfiles::UserRecord& user);
void WriteMail(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
               const bbsfiles::MailRecord& message);
// A message of the user as a scan found it, by its two fields the entry
// holds: the deletedMark (2 bytes) and the userNumber field (4 bytes).
void WriteMailFields(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                     const uint8_t* deletedMark, const uint8_t* owner);
void WriteVote(int32_t topic, int32_t userNumber, int32_t sizeBefore, const uint8_t* slot,
               size_t slotBytes);
void WritePassEnd();
void WriteIndex(const std::string& dosPath);
void WriteReadBack(const ReadBackEntry& entry);

}  // namespace journal
