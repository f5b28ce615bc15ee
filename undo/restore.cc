#include "undo/restore.h"

#include <algorithm>
#include <map>
#include <set>

#include "bbsfiles/log_file.h"
#include "bbsfiles/records.h"
#include "console/report.h"
#include "platform/env.h"
#include "platform/host.h"
#include "purge/purge_actions.h"

namespace undo {

namespace {

namespace j = journal;
namespace u = bbsfiles::user;

std::string ErrorText(int error) {
  const char* what = "file error";
  switch (error) {
    case 2:
      what = "file not found";
      break;
    case 3:
      what = "path not found";
      break;
    case 4:
      what = "too many open files";
      break;
    case 5:
      what = "access denied";
      break;
    case 101:
      what = "disk full";
      break;
    case 162:
      what = "device failure";
      break;
  }
  return std::string(what) + " (" + std::to_string(error) + ")";
}

// How a field reads now, against what it held before the run and what the
// run wrote into it.
enum class FieldState {
  kAsBefore,   // nothing to do
  kAsWritten,  // what the run wrote, or a first part of it and the rest as before
  kOther,      // changed since: a conflict
};

FieldState StateOf(const uint8_t* now, const uint8_t* before, const uint8_t* written, size_t size) {
  if (std::equal(now, now + size, before)) return FieldState::kAsBefore;
  // The longest first part as written; when any split of written then
  // before fits, this one does.
  size_t split = 0;
  while (split < size && now[split] == written[split]) ++split;
  if (std::equal(now + split, now + size, before + split)) return FieldState::kAsWritten;
  return FieldState::kOther;
}

enum class Shown { kText, kUnsigned, kSigned };

std::string ShowValue(const uint8_t* bytes, size_t size, Shown shown) {
  if (shown == Shown::kText) {
    std::string text = "\"";
    for (size_t i = 0; i < size; ++i) {
      uint8_t c = bytes[i];
      if (c >= 32 && c < 127 && c != '"' && c != '\\') {
        text += static_cast<char>(c);
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        text += "\\x";
        text += kHex[c >> 4];
        text += kHex[c & 15];
      }
    }
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
    return text + "\"";
  }
  uint32_t value = size == 4 ? bbsfiles::GetU32(bytes) : bbsfiles::GetU16(bytes);
  if (shown == Shown::kSigned && size == 2) return std::to_string(bbsfiles::GetS16(bytes));
  return std::to_string(value);
}

struct UserField {
  const char* name;
  size_t offset;
  size_t size;
  Shown shown;
};

const UserField kUserFields[] = {
    {"handle", u::kHandle, u::kHandleLength, Shown::kText},
    {"flags", u::kFlags, u::kFlagsLength, Shown::kText},
    {"clearedOnPurge", u::kClearedOnPurge, 4, Shown::kUnsigned},
    {"securityLevel", u::kSecurityLevel, 2, Shown::kSigned},
    {"markedOnPurge", u::kMarkedOnPurge, 2, Shown::kUnsigned},
};

int32_t Position(int32_t index, size_t recordSize) {
  return static_cast<int32_t>(static_cast<uint32_t>(index) * static_cast<uint32_t>(recordSize));
}

std::string MailName(j::MailFile file) {
  return file == j::MailFile::kOneLine ? "ONELINE.DAT" : "EMAIL.DAT";
}

std::string VoteName(int32_t topic) { return "VOTE" + std::to_string(topic) + ".DAT"; }

void ReportFailure(RestoreOutcome& out, const std::string& name, const std::string& dosPath,
                   const std::string& doing, int error) {
  out.lines.push_back("error: " + doing + " " + name + " (" + dosPath + "): " + ErrorText(error));
  ++out.failures;
}

// The files of the BBS as the undo reaches them: each opened once, by the
// DOS path on Z: of its journaled host path; every failure is a line.
class BbsFiles {
 public:
  explicit BbsFiles(RestoreOutcome& out) : out_(out) {}
  ~BbsFiles() { CloseAll(); }
  BbsFiles(const BbsFiles&) = delete;
  BbsFiles& operator=(const BbsFiles&) = delete;

  // The open file, or nothing after a failure (reported once per file).
  std::optional<platform::FileHandle> Open(const std::string& name, const std::string& dosPath) {
    if (auto it = open_.find(dosPath); it != open_.end()) return it->second;
    if (failed_.count(dosPath) != 0) return std::nullopt;
    platform::FileHandle handle = -1;
    int error = platform::CurrentEnv().OpenExisting(dosPath, &handle);
    if (error != 0) {
      ReportFailure(out_, name, dosPath, "can't open", error);
      failed_.insert(dosPath);
      return std::nullopt;
    }
    open_[dosPath] = handle;
    names_[handle] = {name, dosPath};
    return handle;
  }
  bool Size(platform::FileHandle handle, int32_t* size) {
    return Check(handle, "can't take the size of", platform::CurrentEnv().FileSize(handle, size));
  }
  // Reads up to count bytes at position; *got says how many came.
  bool ReadAt(platform::FileHandle handle, int32_t position, uint8_t* bytes, size_t count,
              size_t* got) {
    platform::Env& env = platform::CurrentEnv();
    *got = 0;
    if (!Check(handle, "can't seek in", env.Seek(handle, position))) return false;
    return Check(handle, "can't read", env.Read(handle, bytes, count, got));
  }
  bool WriteAt(platform::FileHandle handle, int32_t position, const uint8_t* bytes, size_t count) {
    platform::Env& env = platform::CurrentEnv();
    if (!Check(handle, "can't seek in", env.Seek(handle, position))) return false;
    size_t written = 0;
    int error = env.Write(handle, bytes, count, &written);
    if (error == 0 && written != count) error = platform::kDiskFull;
    return Check(handle, "can't write", error);
  }
  bool Truncate(platform::FileHandle handle, int32_t size) {
    return Check(handle, "can't cut back", platform::CurrentEnv().Truncate(handle, size));
  }

  void CloseAll() {
    for (const auto& [dosPath, handle] : open_) {
      Check(handle, "can't close", platform::CurrentEnv().Close(handle));
    }
    open_.clear();
  }

 private:
  bool Check(platform::FileHandle handle, const std::string& doing, int error) {
    if (error == 0) return true;
    const auto& [name, dosPath] = names_[handle];
    ReportFailure(out_, name, dosPath, doing, error);
    return false;
  }

  RestoreOutcome& out_;
  std::map<std::string, platform::FileHandle> open_;
  std::set<std::string> failed_;
  std::map<platform::FileHandle, std::pair<std::string, std::string>> names_;
};

// The run as its entries tell it, and the undo of each entry.
class Restorer {
 public:
  Restorer(const j::DecodedJournal& journal, const RestoreRequest& request, RestoreOutcome& out)
      : request_(request), out_(out), files_(out) {
    for (const j::FoundEntry& found : journal.entries) {
      const j::Entry& entry = found.entry;
      if (const auto* e = std::get_if<j::FoldersEntry>(&entry); e && !folders_) folders_ = *e;
      if (const auto* e = std::get_if<j::PreviousLogEntry>(&entry); e && !previousLog_) {
        previousLog_ = *e;
      }
      if (const auto* e = std::get_if<j::UserFileEntry>(&entry); e && !userFile_) userFile_ = *e;
      if (const auto* e = std::get_if<j::UserEntry>(&entry)) users_.push_back(e);
      if (const auto* e = std::get_if<j::RunEndEntry>(&entry)) runEnd_ = *e;
    }
    damaged_ = std::any_of(journal.damage.begin(), journal.damage.end(),
                           [](const j::Damage& damage) { return !damage.torn; });
  }

  void Run(const j::DecodedJournal& journal) {
    for (const j::UserEntry* user : users_) {
      if (Wanted(user->userNumber)) ++out_.users;
    }
    // The users last first, so that a vote file two of them extended
    // shrinks back in steps; each user's own changes touch places of their
    // own, and are gone through in the order they were made.
    std::vector<int32_t> order;
    std::map<int32_t, std::vector<const j::Entry*>> byUser;
    for (const j::FoundEntry& found : journal.entries) {
      int32_t user = UserOf(found.entry);
      if (user == 0) continue;
      if (byUser.count(user) == 0) order.push_back(user);
      byUser[user].push_back(&found.entry);
    }
    for (auto user = order.rbegin(); user != order.rend(); ++user) {
      for (const j::Entry* entry : byUser[*user]) {
        std::visit([&](const auto& e) { Undo(e); }, *entry);
      }
    }
    if (request_.user) {
      out_.lines.push_back("SIFTER.LOG: left as it is (one user restored)");
    } else {
      RestoreLog();
    }
    files_.CloseAll();
    if (recordRestored_) RemoveIndex();
  }

 private:
  bool Wanted(int32_t userNumber) const { return !request_.user || *request_.user == userNumber; }
  const char* Restored() const { return request_.dryRun ? "would restore" : "restored"; }
  const char* CutBack() const { return request_.dryRun ? "would cut back" : "cut back"; }
  const char* Deleted() const { return request_.dryRun ? "would delete" : "deleted"; }

  void Conflict(const std::string& text) {
    out_.lines.push_back("conflict: " + text + ": kept");
    ++out_.conflicts;
  }
  void Skip(const std::string& text) {
    out_.lines.push_back("skipped: " + text);
    ++out_.skipped;
  }

  // The DOS path of a file in a journaled folder; "" when the journal does
  // not place it.
  std::string InFolder(const j::Folder* folder, const std::string& name) const {
    if (folder == nullptr || folder->hostFolder.empty()) return "";
    std::string dos = platform::DosPathOfHostPath(folder->hostFolder);
    return dos.empty() ? "" : dos + "\\" + name;
  }
  const j::Folder* DataFolder() const { return folders_ ? &folders_->data : nullptr; }
  const j::Folder* MailFolder() const { return folders_ ? &folders_->mail : nullptr; }

  // The user whose change an entry describes; 0 for the others.
  static int32_t UserOf(const j::Entry& entry) {
    if (const auto* e = std::get_if<j::UserEntry>(&entry)) return e->userNumber;
    if (const auto* e = std::get_if<j::MailEntry>(&entry)) return e->userNumber;
    if (const auto* e = std::get_if<j::VoteEntry>(&entry)) return e->userNumber;
    return 0;
  }

  // Entries of no user are not undone by themselves.
  template <typename Other>
  void Undo(const Other&) {}

  void Undo(const j::UserEntry& e) {
    if (!Wanted(e.userNumber)) return;
    std::string who = "user " + std::to_string(e.userNumber);
    std::string dos = userFile_ ? platform::DosPathOfHostPath(userFile_->hostPath) : "";
    if (dos.empty()) {
      Skip(who + ": record: the journal holds no host path of USERFILE.DAT that can be reached");
      return;
    }
    auto handle = files_.Open("USERFILE.DAT", dos);
    if (!handle) return;
    int32_t position = Position(e.userNumber - 1, u::kSize);
    bbsfiles::UserRecord now;
    size_t got = 0;
    if (!files_.ReadAt(*handle, position, now.bytes.data(), u::kSize, &got)) return;
    if (got != u::kSize) {
      Conflict(who + ": USERFILE.DAT no longer holds the record");
      return;
    }
    bbsfiles::UserRecord written = e.record;
    purge::BlankUserRecord(written);
    std::vector<const UserField*> restore;
    for (const UserField& field : kUserFields) {
      const uint8_t* n = now.bytes.data() + field.offset;
      const uint8_t* b = e.record.bytes.data() + field.offset;
      const uint8_t* w = written.bytes.data() + field.offset;
      switch (StateOf(n, b, w, field.size)) {
        case FieldState::kAsBefore:
          ++out_.unchanged;
          break;
        case FieldState::kAsWritten:
          restore.push_back(&field);
          break;
        case FieldState::kOther:
          Conflict(who + ": " + field.name + " is " + ShowValue(n, field.size, field.shown) +
                   ", not the " + ShowValue(w, field.size, field.shown) +
                   " the purge wrote (it was " + ShowValue(b, field.size, field.shown) + ")");
          break;
      }
    }
    if (restore.empty()) return;
    std::string names;
    for (const UserField* field : restore) {
      names += (names.empty() ? "" : ", ") + std::string(field->name);
      if (request_.dryRun) continue;
      // One field at a time: a byte of the record that the purge did not
      // change is never written, whatever the BBS did to it meanwhile.
      if (!files_.WriteAt(*handle, position + static_cast<int32_t>(field->offset),
                          e.record.bytes.data() + field->offset, field->size)) {
        return;
      }
    }
    out_.restored += static_cast<int>(restore.size());
    recordRestored_ = true;
    out_.lines.push_back(who + ": record: " + Restored() + " " + names);
  }

  void Undo(const j::MailEntry& e) {
    if (!Wanted(e.userNumber)) return;
    std::string name = MailName(e.file);
    std::string what =
        "user " + std::to_string(e.userNumber) + ": " + name + " record " + std::to_string(e.index);
    std::string dos = InFolder(MailFolder(), name);
    if (dos.empty()) {
      Skip(what + ": the journal holds no host path of the mail folder that can be reached");
      return;
    }
    auto handle = files_.Open(name, dos);
    if (!handle) return;
    int32_t position = Position(e.index, bbsfiles::mail::kSize);
    bbsfiles::MailRecord now;
    size_t got = 0;
    if (!files_.ReadAt(*handle, position, now.bytes.data(), now.bytes.size(), &got)) return;
    if (got != now.bytes.size()) {
      Conflict(what + ": the record is no longer there");
      return;
    }
    const uint8_t* owner = now.bytes.data() + bbsfiles::mail::kUserNumber;
    if (!std::equal(e.owner.begin(), e.owner.end(), owner)) {
      Conflict(what + ": it now belongs to user " + std::to_string(bbsfiles::GetS32(owner)));
      return;
    }
    const uint8_t* mark = now.bytes.data() + bbsfiles::mail::kDeletedMark;
    const uint8_t written[2] = {1, 0};
    switch (StateOf(mark, e.deletedMark.data(), written, 2)) {
      case FieldState::kAsBefore:
        ++out_.unchanged;
        return;
      case FieldState::kOther:
        Conflict(what + ": deletedMark is " + ShowValue(mark, 2, Shown::kUnsigned) +
                 ", not the 1 the purge wrote (it was " +
                 ShowValue(e.deletedMark.data(), 2, Shown::kUnsigned) + ")");
        return;
      case FieldState::kAsWritten:
        break;
    }
    if (!request_.dryRun &&
        !files_.WriteAt(*handle, position + static_cast<int32_t>(bbsfiles::mail::kDeletedMark),
                        e.deletedMark.data(), 2)) {
      return;
    }
    ++out_.restored;
    out_.lines.push_back(what + ": " + Restored() + " deletedMark");
  }

  void Undo(const j::VoteEntry& e) {
    if (!Wanted(e.userNumber)) return;
    std::string name = VoteName(e.topic);
    std::string who = "user " + std::to_string(e.userNumber) + ": " + name;
    std::string dos = InFolder(DataFolder(), name);
    if (dos.empty()) {
      Skip(who + ": the journal holds no host path of the data folder that can be reached");
      return;
    }
    auto handle = files_.Open(name, dos);
    if (!handle) return;
    int32_t sizeNow = 0;
    if (!files_.Size(*handle, &sizeNow)) return;
    uint64_t now = static_cast<uint32_t>(sizeNow);
    uint64_t before = e.sizeBefore;
    uint64_t slot = static_cast<uint64_t>(static_cast<uint32_t>(e.userNumber - 1)) * 2;
    uint64_t left = std::max(before, slot + 2);  // the size the purge left
    // What the slot's place holds now, and past the old end, as far as the
    // purge wrote: it wrote zeros only.
    uint64_t from = std::min(before, slot);
    uint64_t to = std::min(now, left);
    std::vector<uint8_t> bytes(static_cast<size_t>(to > from ? to - from : 0));
    if (!bytes.empty()) {
      size_t got = 0;
      if (!files_.ReadAt(*handle, static_cast<int32_t>(from), bytes.data(), bytes.size(), &got)) {
        return;
      }
      bytes.resize(got);
    }
    auto at = [&](uint64_t position) -> const uint8_t* {
      return bytes.data() + static_cast<size_t>(position - from);
    };
    // The slot's bytes that the file held before the run.
    size_t kept = e.slotBytes;
    const uint8_t zeros[2] = {0, 0};
    FieldState slotState = FieldState::kAsBefore;
    if (kept > 0) {
      if (now < slot + kept || bytes.size() < (slot + kept) - from) {
        Conflict(who + ": the file is " + std::to_string(now) + " bytes, shorter than before (" +
                 std::to_string(before) + ")");
        return;
      }
      slotState = StateOf(at(slot), e.slot.data(), zeros, kept);
    }
    bool extended = left > before;
    if (!extended) {
      if (slotState == FieldState::kAsBefore) {
        ++out_.unchanged;
        return;
      }
    } else if (now < before || now > left ||
               !std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(before - from), bytes.end(),
                            [](uint8_t b) { return b == 0; })) {
      Conflict(who + ": the file is " + std::to_string(now) + " bytes, not the " +
               std::to_string(left) + " the purge left with zeros past its " +
               std::to_string(before) + " before");
      return;
    }
    if (slotState == FieldState::kOther) {
      Conflict(who + ": slot is " + ShowValue(at(slot), kept, Shown::kUnsigned) +
               ", not the 0 the purge wrote (it was " +
               ShowValue(e.slot.data(), kept, Shown::kUnsigned) + ")");
      return;
    }
    bool restoreSlot = slotState == FieldState::kAsWritten;
    bool cutBack = extended && now > before;
    if (!restoreSlot && !cutBack) {
      ++out_.unchanged;
      return;
    }
    if (!request_.dryRun) {
      if (restoreSlot &&
          !files_.WriteAt(*handle, static_cast<int32_t>(slot), e.slot.data(), kept)) {
        return;
      }
      if (cutBack && !files_.Truncate(*handle, static_cast<int32_t>(before))) return;
    }
    if (restoreSlot) {
      ++out_.restored;
      out_.lines.push_back(who + ": " + Restored() + " the slot");
    }
    if (cutBack) {
      ++out_.restored;
      out_.lines.push_back(who + ": " + CutBack() + " to its " + std::to_string(before) + " bytes");
    }
  }

  // The log's text as the run wrote it: the title; the column header once
  // the pass had the user file; each purged user's line.
  std::string RunLogText() const {
    std::string text = console::TitleLogText();
    if (userFile_) text += console::ColumnHeaderLogText();
    for (const j::UserEntry* user : users_) {
      text += console::PurgedUserLogText(user->userNumber, user->record);
    }
    return text;
  }

  bool EndedNormally() const { return runEnd_ && runEnd_->cause == 0; }

  void RestoreLog() {
    // The entry comes before the log is created: a whole journal without
    // it is the journal of a run that stopped before that.
    if (!previousLog_ && !damaged_) return;
    std::string dos = InFolder(DataFolder(), "SIFTER.LOG");
    if (!previousLog_ || dos.empty()) {
      Skip("SIFTER.LOG: the journal does not hold the log before the run");
      return;
    }
    auto kind = static_cast<bbsfiles::PreviousLog::Kind>(previousLog_->kind);
    if (kind == bbsfiles::PreviousLog::Kind::kNotAFile) return;  // the run could not replace it
    platform::Env& env = platform::CurrentEnv();
    platform::FileHandle handle = -1;
    int error = env.OpenReadOnly(dos, &handle);
    if (error == platform::kFileNotFound || error == platform::kPathNotFound) {
      if (kind == bbsfiles::PreviousLog::Kind::kNone) return;  // never created
      Conflict("SIFTER.LOG: it is gone");
      return;
    }
    std::string now;
    if (error != 0) {
      ReportFailure(out_, "SIFTER.LOG", dos, "can't open", error);
      return;
    }
    int32_t size = 0;
    size_t got = 0;
    error = env.FileSize(handle, &size);
    if (error == 0) {
      now.resize(static_cast<uint32_t>(size));
      error = env.Read(handle, now.data(), now.size(), &got);
      now.resize(got);
    }
    int closeError = env.Close(handle);
    if (error == 0) error = closeError;
    if (error != 0) {
      ReportFailure(out_, "SIFTER.LOG", dos, "can't read", error);
      return;
    }
    if (kind == bbsfiles::PreviousLog::Kind::kFile && now == previousLog_->bytes) {
      ++out_.unchanged;
      return;
    }
    std::string wrote = RunLogText();
    bool asWritten = now == wrote || (!EndedNormally() && wrote.compare(0, now.size(), now) == 0 &&
                                      now.size() <= wrote.size());
    if (!asWritten) {
      Conflict("SIFTER.LOG: it holds other text than the run wrote");
      return;
    }
    if (kind == bbsfiles::PreviousLog::Kind::kNone) {
      if (!request_.dryRun) {
        if (int deleted = env.Delete(dos)) {
          ReportFailure(out_, "SIFTER.LOG", dos, "can't delete", deleted);
          return;
        }
      }
      ++out_.restored;
      out_.lines.push_back(std::string("SIFTER.LOG: ") + Deleted() + " it (the run created it)");
      return;
    }
    if (!request_.dryRun && !PutBack(dos, previousLog_->bytes)) return;
    ++out_.restored;
    out_.lines.push_back(std::string("SIFTER.LOG: ") + Restored() +
                         " the log from before the run (" +
                         std::to_string(previousLog_->bytes.size()) + " bytes)");
  }

  bool PutBack(const std::string& dos, const std::string& bytes) {
    platform::Env& env = platform::CurrentEnv();
    platform::FileHandle handle = -1;
    int error = env.Create(dos, &handle);
    if (error != 0) {
      ReportFailure(out_, "SIFTER.LOG", dos, "can't create", error);
      return false;
    }
    size_t written = 0;
    error = env.Write(handle, bytes.data(), bytes.size(), &written);
    if (error == 0 && written != bytes.size()) error = platform::kDiskFull;
    int closeError = env.Close(handle);
    if (error == 0) error = closeError;
    if (error != 0) {
      ReportFailure(out_, "SIFTER.LOG", dos, "can't write", error);
      return false;
    }
    return true;
  }

  void RemoveIndex() {
    std::string dos = InFolder(DataFolder(), "USERFILE.IDX");
    if (dos.empty()) {
      Skip("USERFILE.IDX: the journal holds no host path of the data folder that can be reached");
      return;
    }
    platform::Env& env = platform::CurrentEnv();
    bool isDirectory = false;
    if (env.QueryAttributes(dos, &isDirectory) != 0 || isDirectory) return;
    if (!request_.dryRun) {
      if (int error = env.Delete(dos)) {
        ReportFailure(out_, "USERFILE.IDX", dos, "can't delete", error);
        return;
      }
    }
    ++out_.restored;
    out_.lines.push_back(std::string("USERFILE.IDX: ") + Deleted() +
                         " it, so that the BBS rebuilds it");
  }

  const RestoreRequest& request_;
  RestoreOutcome& out_;
  BbsFiles files_;
  std::optional<j::FoldersEntry> folders_;
  std::optional<j::PreviousLogEntry> previousLog_;
  std::optional<j::UserFileEntry> userFile_;
  std::optional<j::RunEndEntry> runEnd_;
  std::vector<const j::UserEntry*> users_;
  bool damaged_ = false;  // a stretch of the journal, not its cut end, held no entry
  bool recordRestored_ = false;
};

}  // namespace

RestoreOutcome RestoreRun(const journal::DecodedJournal& journal, const RestoreRequest& request) {
  RestoreOutcome out;
  Restorer restorer(journal, request, out);
  restorer.Run(journal);
  return out;
}

}  // namespace undo
