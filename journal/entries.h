// The journal's entries: what each records and how its payload is laid
// out. Written by sifter ahead of every change it makes to the BBS
// (journal/writer.h), read by sifter-undo; each is framed as
// journal/framing.h says.
//
// Integers are little-endian; sN is signed, uN unsigned, of N bits. A text
// in a payload is a u32 length and that many bytes. The types and their
// payloads, in the order a run writes them:
//
//   1  START         text start time, local, "YYYY-MM-DD HH:MM:SS"; text the
//                    host folder the run started in; u8 count of mapped
//                    drives, each a u8 letter and a text, the host folder
//                    as its setting gives it (SIFTER_DRIVE_<letter>); u32
//                    count of arguments, each a text; text SYSPATHS.CFG's
//                    DOS path as found; text its host path
//   2  FOLDERS       for the data, mail and system folder in turn: text the
//                    directory text of SYSPATHS.CFG, text the host folder
//                    ("" when the host could not say)
//   3  PREVIOUS-LOG  u8 what lay at SIFTER.LOG's path before the run
//                    created the log: 0 nothing, 1 a file, 2 not a file;
//                    text the file's bytes (empty unless 1)
//   4  USER-FILE     text USERFILE.DAT's DOS path as opened; text its host path
//   5  USER          s32 user number; 1048 bytes, the user's record as read
//                    before anything of that user changed
//   6  MAIL          u8 file, 1 EMAIL.DAT or 2 ONELINE.DAT; s32 user
//                    number; s32 record index; 2 bytes, deletedMark before
//                    the write; 4 bytes, the userNumber field as read
//   7  VOTE          s32 topic k of VOTE<k>.DAT; s32 user number; u32 the
//                    file's size before the write; u8 how many bytes of the
//                    user's slot the file held (0 to 2); 2 bytes, those
//                    bytes, zero-filled
//   8  PASS-END      s32 records in the user file; s32 users purged
//   9  INDEX         text the DOS path of the USERFILE.IDX about to be deleted
//   10 RUN-END       u8 how the run ended: 0 normally, else an EndCause of
//                    platform/process.h; s32 exit code; u32 the run-time
//                    error stop's location (segment << 16 | offset), else 0;
//                    u32 the offset at which an entry began whose write
//                    failed (the run stopped before its change), else
//                    FFFFFFFF
//   11 UNDONE        text local time, "YYYY-MM-DD HH:MM:SS", at which
//                    sifter-undo put the run back; s32 the user it put back
//                    alone (--user), 0 for the whole run; u8 1 when forced
//                    (--force), else 0. sifter-undo writes these into a file
//                    of their own beside the run's journal (RUN.undone), so
//                    that the run's journal stays as sifter wrote it.
//   12 READ-BACK     a change of the run that did not stay, found when the
//                    run read back what it wrote (after the pass, or after a
//                    stop): u8 file, 1 USERFILE.DAT, 2 EMAIL.DAT, 3
//                    ONELINE.DAT, 4 VOTE<k>.DAT; s32 the user number whose
//                    purge made the change; s32 the record's index (a vote
//                    file's slot); s32 the topic k of a vote file, else 0;
//                    text what the record holds now ("" when it is no longer
//                    in the file). Journals of runs before it was known hold
//                    none.
//
// Each entry's struct carries its type (kType), by which alone it is
// encoded and decoded: an entry can't be written under another type's
// number, nor a payload read as another type's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bbsfiles/records.h"
#include "journal/framing.h"

namespace journal {

enum class EntryType : uint8_t {
  kStart = 1,
  kFolders = 2,
  kPreviousLog = 3,
  kUserFile = 4,
  kUser = 5,
  kMail = 6,
  kVote = 7,
  kPassEnd = 8,
  kIndex = 9,
  kRunEnd = 10,
  kUndone = 11,
  kReadBack = 12,
};

struct StartEntry {
  static constexpr EntryType kType = EntryType::kStart;
  std::string startTime;
  std::string hostFolder;
  std::vector<std::pair<char, std::string>> drives;
  std::vector<std::string> arguments;
  std::string sysPathsDosPath;
  std::string sysPathsHostPath;
};

struct Folder {
  std::string dirText;     // as SYSPATHS.CFG has it, trailing spaces removed
  std::string hostFolder;  // "" when unknown
};

struct FoldersEntry {
  static constexpr EntryType kType = EntryType::kFolders;
  Folder data;
  Folder mail;
  Folder system;
};

struct PreviousLogEntry {
  static constexpr EntryType kType = EntryType::kPreviousLog;
  uint8_t kind = 0;  // bbsfiles::PreviousLog::Kind
  std::string bytes;
};

struct UserFileEntry {
  static constexpr EntryType kType = EntryType::kUserFile;
  std::string dosPath;
  std::string hostPath;
};

struct UserEntry {
  static constexpr EntryType kType = EntryType::kUser;
  int32_t userNumber = 0;
  bbsfiles::UserRecord record;
};

enum class MailFile : uint8_t { kEmail = 1, kOneLine = 2 };

struct MailEntry {
  static constexpr EntryType kType = EntryType::kMail;
  MailFile file = MailFile::kEmail;
  int32_t userNumber = 0;
  int32_t index = 0;
  std::array<uint8_t, 2> deletedMark{};
  std::array<uint8_t, 4> owner{};
};

struct VoteEntry {
  static constexpr EntryType kType = EntryType::kVote;
  int32_t topic = 0;
  int32_t userNumber = 0;
  uint32_t sizeBefore = 0;
  uint8_t slotBytes = 0;  // 0 to 2
  std::array<uint8_t, 2> slot{};
};

struct PassEndEntry {
  static constexpr EntryType kType = EntryType::kPassEnd;
  int32_t userCount = 0;
  int32_t purged = 0;
};

struct IndexEntry {
  static constexpr EntryType kType = EntryType::kIndex;
  std::string dosPath;
};

constexpr uint32_t kNoFailedEntry = 0xFFFFFFFF;

struct RunEndEntry {
  static constexpr EntryType kType = EntryType::kRunEnd;
  uint8_t cause = 0;  // 0 the normal end, else a platform::EndCause
  int32_t exitCode = 0;
  uint32_t location = 0;
  uint32_t failedEntryAt = kNoFailedEntry;
};

struct UndoneEntry {
  static constexpr EntryType kType = EntryType::kUndone;
  std::string time;
  int32_t userNumber = 0;  // 0: the whole run
  uint8_t forced = 0;
};

struct ReadBackEntry {
  static constexpr EntryType kType = EntryType::kReadBack;
  uint8_t file = 1;  // 1 USERFILE.DAT, 2 EMAIL.DAT, 3 ONELINE.DAT, 4 VOTE<k>.DAT
  int32_t userNumber = 0;
  int32_t index = 0;
  int32_t topic = 0;
  std::string now;
};

// Any one entry. The order of the types here means nothing: each is known
// by its kType.
using Entry =
    std::variant<StartEntry, FoldersEntry, PreviousLogEntry, UserFileEntry, UserEntry, MailEntry,
                 VoteEntry, PassEndEntry, IndexEntry, RunEndEntry, UndoneEntry, ReadBackEntry>;

inline EntryType TypeOf(const Entry& entry) {
  return std::visit([](const auto& e) { return e.kType; }, entry);
}

// The entry's bytes as they go into the file, marker to CRC.
std::string EncodeEntry(const Entry& entry);

// One entry found whole and valid, and where it lies in the file.
struct FoundEntry {
  size_t offset = 0;
  size_t size = 0;
  Entry entry;
};

struct DecodedJournal {
  std::vector<FoundEntry> entries;
  std::vector<Damage> damage;
};

// Every whole, valid entry of a journal file and every stretch that held
// none, each in the order of the file.
DecodedJournal DecodeJournal(std::string_view bytes);

}  // namespace journal
