#include "journal/writer.h"

#include <algorithm>

#include "bbsfiles/log_file.h"
#include "bbsfiles/runtime_error.h"
#include "journal/entries.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/hints.h"
#include "platform/host.h"

namespace journal {

namespace {

struct JournalState {
  platform::JournalStore* store = nullptr;
  platform::JournalHandle handle = -1;
  bool failed = false;   // a write failed: its hint is given, no second one
  uint64_t written = 0;  // bytes handed to the store whole
  uint32_t failedEntryAt = kNoFailedEntry;
  int32_t userCount = 0;
  int32_t purged = 0;
};

JournalState theJournal;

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

std::string HostPathOrNothing(const std::string& dosPath) {
  std::string hostPath;
  if (platform::CurrentEnv().HostPathOf(dosPath, &hostPath) != 0) return "";
  return hostPath;
}

// The host folder of a directory text: its files are named text + "\" +
// name, so the folder is text + "\" ("" is the current drive's root, "C:"
// the root of C:).
Folder FolderOf(const std::string& dirText) { return {dirText, HostPathOrNothing(dirText + "\\")}; }

[[noreturn]] void FailJournal(const platform::JournalStatus& status, const std::string& doing,
                              bbsfiles::FileStep step) {
  if (!theJournal.failed) {
    platform::AddHint("can't " + doing + " " + status.path + ": " + status.reason);
  }
  theJournal.failed = true;
  bbsfiles::RuntimeErrorStop(status.error, bbsfiles::FileRole::kJournal, step);
}

void Write(const Entry& entry) {
  if (theJournal.store == nullptr) return;
  std::string bytes = EncodeEntry(entry);
  platform::JournalStatus status =
      theJournal.store->Append(theJournal.handle, bytes.data(), bytes.size());
  if (status.ok()) {
    theJournal.written += bytes.size();
    return;
  }
  // Some of its bytes may be in the file: RUN-END will say where they begin.
  if (!theJournal.failed) theJournal.failedEntryAt = static_cast<uint32_t>(theJournal.written);
  auto step =
      static_cast<bbsfiles::FileStep>(static_cast<uint16_t>(bbsfiles::FileStep::kJournalEntry) +
                                      static_cast<uint16_t>(TypeOf(entry)));
  FailJournal(status, "write the journal", step);
}

}  // namespace

void OpenJournal(platform::JournalStore& store, const JournalStart& start) {
  theJournal = JournalState{};
  StartTime time = ReadStartTime();
  std::string name;
  platform::JournalHandle handle = -1;
  platform::JournalStatus status = store.Create(time.stem, &name, &handle);
  if (!status.ok()) {
    if (status.path.empty()) status.path = store.Folder();
    FailJournal(status, "create the journal in", bbsfiles::FileStep::kCreate);
  }
  theJournal.store = &store;
  theJournal.handle = handle;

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

bool JournalIsOpen() { return theJournal.store != nullptr; }

void JournalUserFile(const std::string& dosPath, int32_t userCount) {
  theJournal.userCount = userCount;
  if (!JournalIsOpen()) return;
  Write(UserFileEntry{dosPath, HostPathOrNothing(dosPath)});
}

void JournalUser(int32_t userNumber, const bbsfiles::UserRecord& user) {
  if (!JournalIsOpen()) return;
  Write(UserEntry{userNumber, user});
  ++theJournal.purged;
}

void JournalMail(bbsfiles::FileRole role, int32_t userNumber, int32_t index,
                 const bbsfiles::MailRecord& message) {
  if (!JournalIsOpen()) return;
  MailEntry entry;
  entry.file = role == bbsfiles::FileRole::kOneLine ? MailFile::kOneLine : MailFile::kEmail;
  entry.userNumber = userNumber;
  entry.index = index;
  const uint8_t* bytes = message.bytes.data();
  std::copy_n(bytes + bbsfiles::mail::kDeletedMark, entry.deletedMark.size(),
              entry.deletedMark.begin());
  std::copy_n(bytes + bbsfiles::mail::kUserNumber, entry.owner.size(), entry.owner.begin());
  Write(entry);
}

void JournalVote(int32_t topic, int32_t userNumber, int32_t sizeBefore, const uint8_t* slot,
                 size_t slotBytes) {
  if (!JournalIsOpen()) return;
  VoteEntry entry;
  entry.topic = topic;
  entry.userNumber = userNumber;
  entry.sizeBefore = static_cast<uint32_t>(sizeBefore);
  entry.slotBytes = static_cast<uint8_t>(slotBytes);
  std::copy_n(slot, slotBytes, entry.slot.begin());
  Write(entry);
}

void JournalPassEnd() {
  if (!JournalIsOpen()) return;
  Write(PassEndEntry{theJournal.userCount, theJournal.purged});
}

void JournalIndex(const std::string& dosPath) {
  if (!JournalIsOpen()) return;
  Write(IndexEntry{dosPath});
}

void CloseJournal(const std::optional<platform::RunEnded>& ending) {
  if (!JournalIsOpen()) return;
  RunEndEntry end;
  if (ending) {
    end.cause = static_cast<uint8_t>(ending->cause);
    end.exitCode = ending->exitCode;
    end.location = ending->location;
  }
  end.failedEntryAt = theJournal.failedEntryAt;
  std::string bytes = EncodeEntry(end);
  platform::JournalStore& store = *theJournal.store;
  platform::JournalStatus status = store.Append(theJournal.handle, bytes.data(), bytes.size());
  platform::JournalStatus closed = store.Close(theJournal.handle);
  if (status.ok()) status = closed;
  if (!status.ok() && !theJournal.failed) {
    platform::AddHint("can't finish the journal " + status.path + ": " + status.reason +
                      " (sifter-undo lists the run as cut short)");
  }
  theJournal = JournalState{};
}

}  // namespace journal
