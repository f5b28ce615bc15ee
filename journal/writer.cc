/*
 * Gathers the entries of one run, encodes them and appends each to the journal store, keeping
 * enough state to tell what is synced and where a failed write began. Calls from deep in the pass
 * reach the installed writer through the free functions, which forward to it by way of one
 * file-wide pointer. Entries pile up unsynced until JournalSyncingEnv is asked to change a file;
 * it then syncs them once and passes the call on. A failed append or sync before a change stops
 * the run, while a failure in the read-back or in closing only leaves a hint.
 */
#include "journal/writer.h"

#include <algorithm>

#include "bbsfiles/log_file.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/hints.h"
#include "platform/host.h"

namespace journal {

namespace {

// Not owned: ScopedRunJournal sets it and puts the earlier value back. Null means that no writer
// is installed, and the free functions below then do nothing.
JournalWriter* runJournal = nullptr;

// Keeps only the last two decimal digits, padded with a zero: 7 gives "07", 123 gives "23". The
// value must not be negative, or the characters would not be digits.
std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// "YYYY-MM-DD HH:MM:SS" for the START entry, and "YYYYMMDD-HHMMSS", the
// stem of the journal's file name, which is also how the sysop names the
// run to sifter-undo.
struct StartTime {
  std::string shown;
  std::string stem;
};

// For 2 January 2027, 17:43:52, shown is "2027-01-02 17:43:52" and stem is "20270102-174352". The
// fixed width of the parts after the year keeps stems in time order when sorted as text.
StartTime ReadStartTime() {
  platform::LocalDate date = platform::ReadLocalDate();
  platform::LocalTime time = platform::ReadLocalTime();
  std::string year = std::to_string(date.year);
  std::string month = TwoDigits(date.month);
  std::string day = TwoDigits(date.day);
  std::string hour = TwoDigits(time.hour);
  std::string minute = TwoDigits(time.minute);
  std::string second = TwoDigits(time.second);
  return {year + "-" + month + "-" + day + " " + hour + ":" + minute + ":" + second,
          year + month + day + "-" + hour + minute + second};
}

// A path the Env can't map gives "" and not a stop, so the entry is still written, with its host
// path left empty.
std::string HostPathOrNothing(const std::string& dosPath) {
  std::string hostPath;
  if (platform::CurrentEnv().HostPathOf(dosPath, &hostPath) != 0) return "";
  return hostPath;
}

// The host folder of a directory text: its files are named text + "\" +
// name, so the folder is text + "\" ("" is the current drive's root, "C:"
// the root of C:).
Folder FolderOf(const std::string& dirText) { return {dirText, HostPathOrNothing(dirText + "\\")}; }

}  // namespace

JournalWriter::~JournalWriter() {
  if (IsOpen()) store_->Close(handle_);
}

// The hint is given for the first failure only, but the error stop is raised each time. It does
// not return, so callers rely on nothing after a call to Fail being run.
void JournalWriter::Fail(const platform::JournalStatus& status, const std::string& doing,
                         bbsfiles::FileStep step) {
  if (!failed_) platform::AddHint("can't " + doing + " " + status.path + ": " + status.reason);
  failed_ = true;
  bbsfiles::RuntimeErrorStop(status.error, bbsfiles::FileRole::kJournal, step);
}

// written_ grows only by entries appended whole, so at a failure it is the offset where the failed
// entry's bytes would begin. With 300 bytes written, a failed append records 300, and a scan that
// finds bad bytes from 300 up to RUN-END can then call them torn.
void JournalWriter::Write(const Entry& entry) {
  if (!IsOpen()) return;
  std::string bytes = EncodeEntry(entry);
  platform::JournalStatus status = store_->Append(handle_, bytes.data(), bytes.size());
  if (status.ok()) {
    written_ += bytes.size();
    // When the store makes no syncs this stays false, and SyncBeforeChange returns at once.
    unsynced_ = syncing_;
    return;
  }
  // Some of its bytes may be in the file: RUN-END will say where they begin.
  if (!failed_) failedEntryAt_ = static_cast<uint32_t>(written_);
  // The step is the base step plus the entry's type number, so the error location tells which type
  // of entry failed: type 3 gives kJournalEntry + 3.
  auto step =
      static_cast<bbsfiles::FileStep>(static_cast<uint16_t>(bbsfiles::FileStep::kJournalEntry) +
                                      static_cast<uint16_t>(TypeOf(entry)));
  Fail(status, "write the journal", step);
}

void JournalWriter::Open(platform::JournalStore& store, const RunStart& start) {
  StartTime time = ReadStartTime();
  std::string name;
  platform::JournalHandle handle = -1;
  platform::JournalStatus status = store.Create(time.stem, &name, &handle);
  // store_ is still null here, so after a failed creation the writer counts as not open, and
  // neither Close nor the destructor touches a handle.
  if (!status.ok()) {
    if (status.path.empty()) status.path = store.Folder();
    Fail(status, "create the journal in", bbsfiles::FileStep::kCreate);
  }
  // Must be set before the first Write below, which does nothing while store_ is null.
  store_ = &store;
  handle_ = handle;
  // A store that makes no syncs is not asked for one before every change.
  syncing_ = store.Syncs();
  // sifter-undo takes the file's name too, should a store give another.
  const std::string suffix = ".journal";
  // "20270102-174352-2.journal" has 25 characters; dropping the 8 of the suffix leaves
  // "20270102-174352-2". A name without the suffix is kept whole.
  runName_ = name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : name;

  StartEntry begin;
  begin.startTime = time.shown;
  begin.hostFolder = platform::HostWorkingFolder();
  for (const platform::HostDriveSetting& setting : platform::HostDriveSettings()) {
    begin.drives.emplace_back(setting.name.back(), setting.value);
  }
  begin.arguments = start.arguments;
  begin.sysPathsDosPath = start.sysPathsPath;
  begin.sysPathsHostPath = HostPathOrNothing(start.sysPathsPath);
  Write(begin);
  Write(FoldersEntry{FolderOf(bbsfiles::DataDirText(start.paths)),
                     FolderOf(bbsfiles::MailDirText(start.paths)),
                     FolderOf(bbsfiles::SystemDirText(start.paths))});
  bbsfiles::PreviousLog previous = bbsfiles::ReadPreviousLog(start.logPath);
  Write(PreviousLogEntry{static_cast<uint8_t>(previous.kind), std::move(previous.bytes)});
}

void JournalWriter::WriteUserFile(const std::string& dosPath, int32_t userCount) {
  // Kept for WritePassEnd, which records it beside the number of purged users.
  userCount_ = userCount;
  if (!IsOpen()) return;
  Write(UserFileEntry{dosPath, HostPathOrNothing(dosPath)});
}

void JournalWriter::WriteUser(int32_t userNumber, const bbsfiles::UserRecord& user) {
  if (!IsOpen()) return;
  Write(UserEntry{userNumber, user});
  // Reached only when the entry was written, since a failed Write does not return; purged_
  // therefore counts the user entries in the journal.
  ++purged_;
}

void JournalWriter::WriteMail(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                              const bbsfiles::MailRecord& message) {
  const uint8_t* bytes = message.bytes.data();
  WriteMailFields(role, userNumber, index, bytes + bbsfiles::mail::kDeletedMark,
                  bytes + bbsfiles::mail::kUserNumber);
}

// Any role other than kOneLine is recorded as e-mail. The entry's arrays set how much is copied,
// so deletedMark and owner must point to at least 2 and 4 readable bytes.
void JournalWriter::WriteMailFields(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                                    const uint8_t* deletedMark, const uint8_t* owner) {
  if (!IsOpen()) return;
  MailEntry entry;
  entry.file = role == bbsfiles::FileRole::kOneLine ? MailFile::kOneLine : MailFile::kEmail;
  entry.userNumber = userNumber;
  entry.index = index;
  std::copy_n(deletedMark, entry.deletedMark.size(), entry.deletedMark.begin());
  std::copy_n(owner, entry.owner.size(), entry.owner.begin());
  Write(entry);
}

// After three entries, the first file change syncs them all and the next finds unsynced_ false and
// goes straight on. If the sync fails, Fail leaves before the flag is cleared, so the entries
// still count as unsynced and syncs_ counts only syncs that succeeded.
void JournalWriter::SyncBeforeChange() {
  if (!IsOpen() || !unsynced_) return;
  platform::JournalStatus status = store_->Sync(handle_);
  if (!status.ok()) Fail(status, "sync the journal", bbsfiles::FileStep::kSync);
  unsynced_ = false;
  ++syncs_;
}

// slotBytes must not exceed the size of entry.slot, as nothing here checks it. With 0 no byte is
// copied, and slotBytes in the entry tells a reader how much of slot counts.
void JournalWriter::WriteVote(int32_t topic, int32_t userNumber, int32_t sizeBefore,
                              const uint8_t* slot, size_t slotBytes) {
  if (!IsOpen()) return;
  VoteEntry entry;
  entry.topic = topic;
  entry.userNumber = userNumber;
  entry.sizeBefore = static_cast<uint32_t>(sizeBefore);
  entry.slotBytes = static_cast<uint8_t>(slotBytes);
  std::copy_n(slot, slotBytes, entry.slot.begin());
  Write(entry);
}

void JournalWriter::WritePassEnd() {
  if (!IsOpen()) return;
  Write(PassEndEntry{userCount_, purged_});
}

void JournalWriter::WriteIndex(const std::string& dosPath) {
  if (!IsOpen()) return;
  Write(IndexEntry{dosPath});
}

// Appends directly and not through Write, whose failure would stop the run. It also leaves
// unsynced_ alone, as no change waits on this entry. After an earlier failure nothing more is
// tried.
void JournalWriter::WriteReadBack(const ReadBackEntry& entry) {
  if (!IsOpen() || failed_) return;
  std::string bytes = EncodeEntry(entry);
  platform::JournalStatus status = store_->Append(handle_, bytes.data(), bytes.size());
  if (status.ok()) {
    written_ += bytes.size();
    return;
  }
  // Sets by hand what Write and Fail would set, without the stop: Close then puts the offset into
  // RUN-END and gives no second hint.
  failed_ = true;
  failedEntryAt_ = static_cast<uint32_t>(written_);
  platform::AddHint("can't write the journal " + status.path + ": " + status.reason);
}

// RUN-END also bypasses Write, so that a failure can't raise a second stop while the run is
// ending. Without an ending, the cause, exit code and location keep the defaults of RunEndEntry.
void JournalWriter::Close(const std::optional<platform::RunEnded>& ending) {
  if (!IsOpen()) return;
  RunEndEntry end;
  if (ending) {
    end.cause = static_cast<uint8_t>(ending->cause);
    end.exitCode = ending->exitCode;
    end.location = ending->location;
  }
  end.failedEntryAt = failedEntryAt_;
  std::string bytes = EncodeEntry(end);
  platform::JournalStatus status = store_->Append(handle_, bytes.data(), bytes.size());
  // The file is closed even when the append failed; the append's error is then the one reported,
  // and the close's error only if the append went well.
  platform::JournalStatus closed = store_->Close(handle_);
  if (status.ok()) status = closed;
  if (!status.ok() && !failed_) {
    platform::AddHint("can't finish the journal " + status.path + ": " + status.reason +
                      " (sifter-undo lists the run as cut short)");
  }
  // From here IsOpen is false, so a second Close, later entries and the destructor do nothing.
  store_ = nullptr;
  handle_ = -1;
}

// previous_ is taken before the pointer changes, so scopes nest: with B installed inside A, the
// end of B brings A back. Scopes must end in the reverse order of their start, and the writer must
// outlive its scope.
ScopedRunJournal::ScopedRunJournal(JournalWriter& writer) : previous_(runJournal) {
  runJournal = &writer;
}

ScopedRunJournal::~ScopedRunJournal() { runJournal = previous_; }

bool IsOpen() { return runJournal != nullptr && runJournal->IsOpen(); }

bool Syncs() { return runJournal != nullptr && runJournal->Syncs(); }

void WriteUserFile(const std::string& dosPath, int32_t userCount) {
  if (runJournal != nullptr) runJournal->WriteUserFile(dosPath, userCount);
}

void WriteUser(int32_t userNumber, const bbsfiles::UserRecord& user) {
  if (runJournal != nullptr) runJournal->WriteUser(userNumber, user);
}

void WriteMail(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
               const bbsfiles::MailRecord& message) {
  if (runJournal != nullptr) runJournal->WriteMail(role, userNumber, index, message);
}

void WriteMailFields(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                     const uint8_t* deletedMark, const uint8_t* owner) {
  if (runJournal != nullptr)
    runJournal->WriteMailFields(role, userNumber, index, deletedMark, owner);
}

void WriteVote(int32_t topic, int32_t userNumber, int32_t sizeBefore, const uint8_t* slot,
               size_t slotBytes) {
  if (runJournal != nullptr) runJournal->WriteVote(topic, userNumber, sizeBefore, slot, slotBytes);
}

void WritePassEnd() {
  if (runJournal != nullptr) runJournal->WritePassEnd();
}

void WriteIndex(const std::string& dosPath) {
  if (runJournal != nullptr) runJournal->WriteIndex(dosPath);
}

namespace {
// When the sync fails this does not return, so the wrapped call after it in each override below is
// not made and the file stays as it was.
void SyncTheRunsJournal() {
  if (runJournal != nullptr) runJournal->SyncBeforeChange();
}
}  // namespace

int JournalSyncingEnv::Create(const std::string& dosPath, platform::FileHandle* handle) {
  SyncTheRunsJournal();
  return EnvWrapper::Create(dosPath, handle);
}

int JournalSyncingEnv::Write(platform::FileHandle handle, const void* buffer, size_t count,
                             size_t* written) {
  SyncTheRunsJournal();
  return EnvWrapper::Write(handle, buffer, count, written);
}

int JournalSyncingEnv::Delete(const std::string& dosPath) {
  SyncTheRunsJournal();
  return EnvWrapper::Delete(dosPath);
}

int JournalSyncingEnv::Truncate(platform::FileHandle handle, int32_t size) {
  SyncTheRunsJournal();
  return EnvWrapper::Truncate(handle, size);
}

void WriteReadBack(const ReadBackEntry& entry) {
  if (runJournal != nullptr) runJournal->WriteReadBack(entry);
}

}  // namespace journal
