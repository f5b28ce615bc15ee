#include "undo/restore.h"

#include <algorithm>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "bbsfiles/log_file.h"
#include "bbsfiles/records.h"
#include "platform/env.h"
#include "platform/host.h"
#include "platform/shown_text.h"
#include "purge/purge_actions.h"
#include "support/text.h"
#include "undo/bbs_files.h"
#include "undo/journaled_run.h"
#include "undo/log_restore.h"

namespace undo {

namespace {

namespace j = journal;
namespace u = bbsfiles::user;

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
      // A text of the BBS's is code page 437, not UTF-8: every byte but
      // plain ASCII is shown by its number.
      if (c >= 32 && c < 127 && c != '"' && c != '\\') {
        text += static_cast<char>(c);
      } else {
        text += platform::EscapedByte(c);
      }
    }
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
    return text + "\"";
  }
  uint32_t value = size == 4 ? bbsfiles::GetU32(bytes) : bbsfiles::GetU16(bytes);
  if (shown == Shown::kSigned && size == 2) return std::to_string(bbsfiles::GetS16(bytes));
  return std::to_string(value);
}

// The record's fields the purge writes, in the record's order, each named
// as the sysop knows it: the two purge marks are one thing to the sysop,
// and named once.
struct UserField {
  const char* name;
  size_t offset;
  size_t size;
  Shown shown;
};

const UserField kUserFields[] = {
    {"handle", u::kHandle, u::kHandleLength, Shown::kText},
    {"flags", u::kFlags, u::kFlagsLength, Shown::kText},
    {"purge marks", u::kClearedOnPurge, 4, Shown::kUnsigned},
    {"security level", u::kSecurityLevel, 2, Shown::kSigned},
    {"purge marks", u::kMarkedOnPurge, 2, Shown::kUnsigned},
};

// The names of the fields, as the sysop reads them: "handle, flags, security
// level, purge marks".
std::string FieldNames(const std::vector<const UserField*>& fields) {
  std::vector<std::string> names;
  bool marks = false;
  for (const UserField* field : fields) {
    if (field->offset == u::kClearedOnPurge || field->offset == u::kMarkedOnPurge) {
      marks = true;
    } else {
      names.push_back(field->name);
    }
  }
  if (marks) names.push_back("purge marks");
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

int32_t Position(int32_t index, size_t recordSize) {
  return static_cast<int32_t>(static_cast<uint32_t>(index) * static_cast<uint32_t>(recordSize));
}

std::string MailName(j::MailFile file) {
  return file == j::MailFile::kOneLine ? "ONELINE.DAT" : "EMAIL.DAT";
}

std::string VoteName(int32_t topic) { return "VOTE" + std::to_string(topic) + ".DAT"; }

}  // namespace

std::string QuotedBbsText(const std::string& bytes) {
  return ShowValue(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), Shown::kText);
}

std::string ShownHandle(const bbsfiles::UserRecord& record) {
  std::string handle = bbsfiles::Handle(record);
  while (!handle.empty() && (handle.back() == ' ' || handle.back() == '\0')) handle.pop_back();
  return handle.empty() ? "" : QuotedBbsText(handle);
}

namespace {

// The undo of the run: each user's entries, then the log and the index.
class Restorer {
 public:
  Restorer(const j::DecodedJournal& journal, const RestoreRequest& request, RestoreOutcome& out)
      : run_(ReadJournaledRun(journal)), request_(request), out_(out), files_(out) {}

  void Run(const j::DecodedJournal& journal) {
    for (const j::UserEntry* user : run_.users) {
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
    for (auto user = order.rbegin(); user != order.rend(); ++user) UndoUser(*user, byUser[*user]);
    if (request_.user) {
      out_.lines.push_back("SIFTER.LOG: left as it is (one user restored)");
    } else if (!request_.logReplacedBy.empty()) {
      out_.lines.push_back("SIFTER.LOG: left as it is: run " + request_.logReplacedBy +
                           " replaced it since");
    } else {
      RestoreLog(run_, request_, out_);
    }
    files_.CloseAll();
    if (recordRestored_) RemoveIndex();
  }

 private:
  bool Wanted(int32_t userNumber) const { return !request_.user || *request_.user == userNumber; }
  const char* Restored() const { return request_.dryRun ? "would restore" : "restored"; }
  const char* CutBack() const { return request_.dryRun ? "would cut back" : "cut back"; }
  const char* Deleted() const { return request_.dryRun ? "would delete" : "deleted"; }

  void Conflict(const std::string& text) { ReportConflict(out_, text); }

  // "user 4 \"Stealth Wolf\"": the number and the handle the journal holds of
  // the user from before the purge; the number alone when the journal lost
  // the user's record.
  std::string Who(int32_t userNumber) const {
    std::string who = "user " + std::to_string(userNumber);
    for (const j::UserEntry* user : run_.users) {
      if (user->userNumber != userNumber) continue;
      std::string handle = ShownHandle(user->record);
      return handle.empty() ? who : who + " " + handle;
    }
    return who;
  }
  void Skip(const std::string& text) { ReportSkip(out_, text); }

  // The user whose change an entry describes; 0 for the others.
  static int32_t UserOf(const j::Entry& entry) {
    if (const auto* e = std::get_if<j::UserEntry>(&entry)) return e->userNumber;
    if (const auto* e = std::get_if<j::MailEntry>(&entry)) return e->userNumber;
    if (const auto* e = std::get_if<j::VoteEntry>(&entry)) return e->userNumber;
    return 0;
  }

  // A user's changes: the record first, which tells whether the number
  // still belongs to the purged user; then, only while it does (or the
  // sysop forces it), the user's mail and votes.
  void UndoUser(int32_t userNumber, const std::vector<const j::Entry*>& entries) {
    if (!Wanted(userNumber)) return;
    std::string who = Who(userNumber);
    const j::UserEntry* record = nullptr;
    for (const j::Entry* entry : entries) {
      if (record == nullptr) record = std::get_if<j::UserEntry>(entry);
    }
    if (record == nullptr) {
      Skip(who +
           ": the journal lost the entry of its record, so whether the number went to "
           "someone else since can't be told: its mail and votes are left as they are");
      return;
    }
    if (!UndoRecord(*record)) return;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (SupersededLater(entries, i)) continue;
      std::visit([&](const auto& e) { Undo(e); }, *entries[i]);
    }
  }

  // Whether a later entry of the same user describes the same place: the
  // run journals a message or a vote slot again when it found it changed
  // between its first look and its write, and the later entry holds what
  // the place held at the write.
  static bool SupersededLater(const std::vector<const j::Entry*>& entries, size_t i) {
    const j::Entry& entry = *entries[i];
    for (size_t k = i + 1; k < entries.size(); ++k) {
      const j::Entry& later = *entries[k];
      if (const auto* a = std::get_if<j::MailEntry>(&entry)) {
        const auto* b = std::get_if<j::MailEntry>(&later);
        if (b && b->file == a->file && b->index == a->index) return true;
      } else if (const auto* a = std::get_if<j::VoteEntry>(&entry)) {
        const auto* b = std::get_if<j::VoteEntry>(&later);
        if (b && b->topic == a->topic) return true;
      }
    }
    return false;
  }

  // Entries of no user, and the record's own, are not undone here.
  template <typename Other>
  void Undo(const Other&) {}

  // The purged record, field by field. A record that differs from what the
  // purge wrote anywhere but in a field that holds what it held before is
  // no longer the purged user's: the number went to someone else (a BBS
  // gives a blank record's number to its next new caller), and nothing of
  // the purged user is put back, unless the sysop forces this user back.
  // Returns whether the user's mail and votes may be restored.
  bool UndoRecord(const j::UserEntry& e) {
    std::string who = Who(e.userNumber);
    std::string dos = UserFileInFolder(run_);
    if (dos.empty()) {
      Skip(who +
           ": the journal holds no host path of USERFILE.DAT that the run could have "
           "opened: nothing of the user was restored");
      return false;
    }
    auto handle = files_.Open("USERFILE.DAT", dos);
    if (!handle) return false;
    int32_t position = Position(e.userNumber - 1, u::kSize);
    bbsfiles::UserRecord now;
    size_t got = 0;
    if (!files_.ReadAt(*handle, position, now.bytes.data(), u::kSize, &got)) return false;
    if (got != u::kSize) {
      Conflict(who + ": USERFILE.DAT no longer holds the record; nothing of the user was restored");
      return false;
    }
    bbsfiles::UserRecord written = e.record;
    purge::BlankUserRecord(written);
    std::vector<const UserField*> restore;
    bool taken = !SameOutsideTheFields(now, e.record);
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
          taken = true;
          restore.push_back(&field);
          break;
      }
    }
    bool forced = taken && request_.force && request_.user == e.userNumber;
    if (taken && !forced) {
      ReportTaken(e.userNumber, now);
      return false;
    }
    if (restore.empty()) return true;
    std::string names = FieldNames(restore);
    for (const UserField* field : restore) {
      if (request_.dryRun) continue;
      // One field at a time: a byte of the record that the purge did not
      // change is never written, whatever the BBS did to it meanwhile.
      if (!files_.WriteAt(*handle, position + static_cast<int32_t>(field->offset),
                          e.record.bytes.data() + field->offset, field->size)) {
        return false;
      }
    }
    out_.restored += static_cast<int>(restore.size());
    recordRestored_ = true;
    out_.lines.push_back(who + ": record: " + Restored() + " " + names +
                         (forced ? " over a record changed since the purge (--force)" : ""));
    return true;
  }

  // Whether every byte of the record but the five fields the purge writes
  // is as the journal holds it: the purge wrote those bytes as it read them.
  static bool SameOutsideTheFields(const bbsfiles::UserRecord& now,
                                   const bbsfiles::UserRecord& before) {
    size_t from = 0;
    for (const UserField& field : kUserFields) {
      if (!std::equal(now.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      now.bytes.begin() + static_cast<std::ptrdiff_t>(field.offset),
                      before.bytes.begin() + static_cast<std::ptrdiff_t>(from))) {
        return false;
      }
      from = field.offset + field.size;
    }
    return std::equal(now.bytes.begin() + static_cast<std::ptrdiff_t>(from), now.bytes.end(),
                      before.bytes.begin() + static_cast<std::ptrdiff_t>(from));
  }

  // One line for a user whose number is someone else's now.
  void ReportTaken(int32_t userNumber, const bbsfiles::UserRecord& now) {
    std::string number = std::to_string(userNumber);
    std::string handle = support::TrimTrailing(bbsfiles::Handle(now));
    std::string what =
        handle.empty()
            ? Who(userNumber) +
                  ": its record was changed since the purge: the number may have "
                  "gone to someone else"
            : Who(userNumber) + " is now " +
                  ShowValue(now.bytes.data() + u::kHandle, u::kHandleLength, Shown::kText) +
                  ": the number went to a new caller since the purge";
    std::string run = request_.runName.empty() ? "RUN" : request_.runName;
    ReportTakenNumber(out_, what + "; nothing of the old user was restored (sifter-undo " + run +
                                " --user " + number + " --force restores it anyway)");
  }

  void Undo(const j::MailEntry& e) {
    if (!Wanted(e.userNumber)) return;
    std::string name = MailName(e.file);
    std::string what = Who(e.userNumber) + ": " + name + " record " + std::to_string(e.index);
    std::string dos = FileInFolder(run_.MailFolder(), name);
    if (dos.empty()) {
      Skip(what +
           ": the journal holds no host path of the mail folder that the run could have used");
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
        Conflict(what + ": deleted mark is " + ShowValue(mark, 2, Shown::kUnsigned) +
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
    out_.lines.push_back(what + ": " + Restored() + " the deleted mark");
  }

  void Undo(const j::VoteEntry& e) {
    if (!Wanted(e.userNumber)) return;
    std::string name = VoteName(e.topic);
    std::string who = Who(e.userNumber) + ": " + name;
    std::string dos = FileInFolder(run_.DataFolder(), name);
    if (dos.empty()) {
      Skip(who +
           ": the journal holds no host path of the data folder that the run could have used");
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

  void RemoveIndex() {
    std::string dos = FileInFolder(run_.DataFolder(), "USERFILE.IDX");
    if (dos.empty()) {
      Skip(
          "USERFILE.IDX: the journal holds no host path of the data folder that the run could have "
          "used");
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

  const JournaledRun run_;
  const RestoreRequest& request_;
  RestoreOutcome& out_;
  BbsFiles files_;
  bool recordRestored_ = false;
};

}  // namespace

ChangedFiles FilesChangedBy(const journal::DecodedJournal& journal) {
  JournaledRun run = ReadJournaledRun(journal);
  ChangedFiles files;
  auto add = [&](const std::string& dos) {
    if (dos.empty()) return;
    std::string key = dos;
    for (char& c : key) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    files.records.insert(key);
  };
  if (!run.users.empty()) add(UserFileInFolder(run));
  for (const j::FoundEntry& found : journal.entries) {
    if (const auto* mail = std::get_if<j::MailEntry>(&found.entry)) {
      add(FileInFolder(run.MailFolder(), MailName(mail->file)));
    } else if (const auto* vote = std::get_if<j::VoteEntry>(&found.entry)) {
      add(FileInFolder(run.DataFolder(), VoteName(vote->topic)));
    }
  }
  if (run.previousLog &&
      run.previousLog->kind != static_cast<uint8_t>(bbsfiles::PreviousLog::Kind::kNotAFile)) {
    files.log = FileInFolder(run.DataFolder(), "SIFTER.LOG");
    for (char& c : files.log) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  return files;
}

RestoreOutcome RestoreRun(const journal::DecodedJournal& journal, const RestoreRequest& request) {
  RestoreOutcome out;
  Restorer restorer(journal, request, out);
  restorer.Run(journal);
  return out;
}

}  // namespace undo
