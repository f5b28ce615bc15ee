#include "journal/entries.h"

#include <type_traits>

#include "support/crc32.h"

namespace journal {

namespace {

constexpr uint8_t kMaxSlotBytes = 2;

// Appends fields to a payload.
class Out {
 public:
  void U8(uint8_t value) { bytes_ += static_cast<char>(value); }
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(value >> (8 * i)));
  }
  void S32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void Bytes(const uint8_t* data, size_t size) {
    bytes_.append(reinterpret_cast<const char*>(data), size);
  }
  void Text(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    bytes_ += text;
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Takes fields from a payload; once a field does not fit, every later one
// fails too, and the payload is no valid one.
class In {
 public:
  explicit In(std::string_view bytes) : bytes_(bytes) {}

  uint8_t U8() {
    if (!Have(1)) return 0;
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  uint32_t U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(U8()) << (8 * i);
    return value;
  }
  int32_t S32() { return static_cast<int32_t>(U32()); }
  void Bytes(uint8_t* data, size_t size) {
    if (!Have(size)) return;
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(bytes_[at_ + i]);
    at_ += size;
  }
  std::string Text() {
    uint32_t size = U32();
    if (!Have(size)) return "";
    std::string text(bytes_.substr(at_, size));
    at_ += size;
    return text;
  }
  // Every field so far fitted.
  bool Ok() const { return ok_; }
  // Every field fitted and nothing is left over.
  bool Whole() const { return ok_ && at_ == bytes_.size(); }

 private:
  bool Have(size_t size) {
    if (ok_ && size <= bytes_.size() - at_) return true;
    ok_ = false;
    return false;
  }

  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

void Put(Out& out, const StartEntry& e) {
  out.Text(e.startTime);
  out.Text(e.hostFolder);
  out.U8(static_cast<uint8_t>(e.drives.size()));
  for (const auto& [letter, folder] : e.drives) {
    out.U8(static_cast<uint8_t>(letter));
    out.Text(folder);
  }
  out.U32(static_cast<uint32_t>(e.arguments.size()));
  for (const std::string& argument : e.arguments) out.Text(argument);
  out.Text(e.sysPathsDosPath);
  out.Text(e.sysPathsHostPath);
}

void Put(Out& out, const FoldersEntry& e) {
  for (const Folder* folder : {&e.data, &e.mail, &e.system}) {
    out.Text(folder->dirText);
    out.Text(folder->hostFolder);
  }
}

void Put(Out& out, const PreviousLogEntry& e) {
  out.U8(e.kind);
  out.Text(e.bytes);
}

void Put(Out& out, const UserFileEntry& e) {
  out.Text(e.dosPath);
  out.Text(e.hostPath);
}

void Put(Out& out, const UserEntry& e) {
  out.S32(e.userNumber);
  out.Bytes(e.record.bytes.data(), e.record.bytes.size());
}

void Put(Out& out, const MailEntry& e) {
  out.U8(static_cast<uint8_t>(e.file));
  out.S32(e.userNumber);
  out.S32(e.index);
  out.Bytes(e.deletedMark.data(), e.deletedMark.size());
  out.Bytes(e.owner.data(), e.owner.size());
}

void Put(Out& out, const VoteEntry& e) {
  out.S32(e.topic);
  out.S32(e.userNumber);
  out.U32(e.sizeBefore);
  out.U8(e.slotBytes);
  out.Bytes(e.slot.data(), e.slot.size());
}

void Put(Out& out, const PassEndEntry& e) {
  out.S32(e.userCount);
  out.S32(e.purged);
}

void Put(Out& out, const IndexEntry& e) { out.Text(e.dosPath); }

void Put(Out& out, const RunEndEntry& e) {
  out.U8(e.cause);
  out.S32(e.exitCode);
  out.U32(e.location);
  out.U32(e.failedEntryAt);
}

// Each payload's reader: the entry, or nothing when the payload is not
// exactly one of its kind.
std::optional<Entry> TakeStart(In& in) {
  StartEntry e;
  e.startTime = in.Text();
  e.hostFolder = in.Text();
  uint8_t drives = in.U8();
  for (uint8_t i = 0; i < drives; ++i) {
    char letter = static_cast<char>(in.U8());
    e.drives.emplace_back(letter, in.Text());
  }
  uint32_t arguments = in.U32();
  // Each argument takes at least its length field: a count beyond what the
  // payload can hold is no valid one, and must not reserve memory.
  for (uint32_t i = 0; i < arguments && in.Ok(); ++i) e.arguments.push_back(in.Text());
  e.sysPathsDosPath = in.Text();
  e.sysPathsHostPath = in.Text();
  if (!in.Whole()) return std::nullopt;
  if (e.arguments.size() != arguments) return std::nullopt;
  return e;
}

std::optional<Entry> TakeFolders(In& in) {
  FoldersEntry e;
  for (Folder* folder : {&e.data, &e.mail, &e.system}) {
    folder->dirText = in.Text();
    folder->hostFolder = in.Text();
  }
  if (!in.Whole()) return std::nullopt;
  return e;
}

std::optional<Entry> TakePreviousLog(In& in) {
  PreviousLogEntry e;
  e.kind = in.U8();
  e.bytes = in.Text();
  if (!in.Whole() || e.kind > 2 || (e.kind != 1 && !e.bytes.empty())) return std::nullopt;
  return e;
}

std::optional<Entry> TakeUserFile(In& in) {
  UserFileEntry e;
  e.dosPath = in.Text();
  e.hostPath = in.Text();
  if (!in.Whole()) return std::nullopt;
  return e;
}

std::optional<Entry> TakeUser(In& in) {
  UserEntry e;
  e.userNumber = in.S32();
  in.Bytes(e.record.bytes.data(), e.record.bytes.size());
  if (!in.Whole() || e.userNumber < 1) return std::nullopt;
  return e;
}

std::optional<Entry> TakeMail(In& in) {
  MailEntry e;
  uint8_t file = in.U8();
  e.file = static_cast<MailFile>(file);
  e.userNumber = in.S32();
  e.index = in.S32();
  in.Bytes(e.deletedMark.data(), e.deletedMark.size());
  in.Bytes(e.owner.data(), e.owner.size());
  if (!in.Whole() || (file != 1 && file != 2) || e.userNumber < 1 || e.index < 0) {
    return std::nullopt;
  }
  return e;
}

std::optional<Entry> TakeVote(In& in) {
  VoteEntry e;
  e.topic = in.S32();
  e.userNumber = in.S32();
  e.sizeBefore = in.U32();
  e.slotBytes = in.U8();
  in.Bytes(e.slot.data(), e.slot.size());
  if (!in.Whole() || e.topic < 1 || e.userNumber < 1 || e.slotBytes > kMaxSlotBytes) {
    return std::nullopt;
  }
  return e;
}

std::optional<Entry> TakePassEnd(In& in) {
  PassEndEntry e;
  e.userCount = in.S32();
  e.purged = in.S32();
  if (!in.Whole()) return std::nullopt;
  return e;
}

std::optional<Entry> TakeIndex(In& in) {
  IndexEntry e;
  e.dosPath = in.Text();
  if (!in.Whole()) return std::nullopt;
  return e;
}

std::optional<Entry> TakeRunEnd(In& in) {
  RunEndEntry e;
  e.cause = in.U8();
  e.exitCode = in.S32();
  e.location = in.U32();
  e.failedEntryAt = in.U32();
  if (!in.Whole()) return std::nullopt;
  return e;
}

std::optional<Entry> TakePayload(EntryType type, std::string_view payload) {
  In in(payload);
  switch (type) {
    case EntryType::kStart:
      return TakeStart(in);
    case EntryType::kFolders:
      return TakeFolders(in);
    case EntryType::kPreviousLog:
      return TakePreviousLog(in);
    case EntryType::kUserFile:
      return TakeUserFile(in);
    case EntryType::kUser:
      return TakeUser(in);
    case EntryType::kMail:
      return TakeMail(in);
    case EntryType::kVote:
      return TakeVote(in);
    case EntryType::kPassEnd:
      return TakePassEnd(in);
    case EntryType::kIndex:
      return TakeIndex(in);
    case EntryType::kRunEnd:
      return TakeRunEnd(in);
  }
  return std::nullopt;
}

uint32_t U32At(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]))
             << (8 * i);
  }
  return value;
}

uint32_t CrcOf(std::string_view bytes) {
  return support::Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool MarkerAt(std::string_view bytes, size_t at) {
  if (bytes.size() - at < kMarker.size()) return false;
  for (size_t i = 0; i < kMarker.size(); ++i) {
    if (static_cast<uint8_t>(bytes[at + i]) != kMarker[i]) return false;
  }
  return true;
}

// Whether the bytes from at to the end are the start of an entry that was
// still being written: a marker, or as much of one as there is, and a
// length (when it is there) that reaches past the end.
bool CutEntryAt(std::string_view bytes, size_t at) {
  size_t left = bytes.size() - at;
  for (size_t i = 0; i < kMarker.size() && i < left; ++i) {
    if (static_cast<uint8_t>(bytes[at + i]) != kMarker[i]) return false;
  }
  if (left < kHeaderSize) return true;
  uint64_t length = U32At(bytes, at + 6);
  return kHeaderSize + length + kCheckSize > left;
}

// The whole, valid entry at at, if there is one; *size is its length.
std::optional<Entry> EntryAt(std::string_view bytes, size_t at, size_t* size) {
  if (!MarkerAt(bytes, at)) return std::nullopt;
  size_t left = bytes.size() - at;
  if (left < kHeaderSize + kCheckSize) return std::nullopt;
  if (static_cast<uint8_t>(bytes[at + 4]) != kVersion) return std::nullopt;
  uint64_t length = U32At(bytes, at + 6);
  if (length > left - kHeaderSize - kCheckSize) return std::nullopt;
  size_t body = kHeaderSize + static_cast<size_t>(length);
  if (CrcOf(bytes.substr(at, body)) != U32At(bytes, at + body)) return std::nullopt;
  auto type = static_cast<EntryType>(static_cast<uint8_t>(bytes[at + 5]));
  std::optional<Entry> entry =
      TakePayload(type, bytes.substr(at + kHeaderSize, static_cast<size_t>(length)));
  if (entry) *size = body + kCheckSize;
  return entry;
}

size_t NextMarker(std::string_view bytes, size_t from) {
  std::string_view marker(reinterpret_cast<const char*>(kMarker.data()), kMarker.size());
  size_t found = bytes.find(marker, from);
  return found == std::string_view::npos ? bytes.size() : found;
}

}  // namespace

EntryType TypeOf(const Entry& entry) { return static_cast<EntryType>(entry.index() + 1); }

std::string EncodeEntry(const Entry& entry) {
  Out payload;
  std::visit([&](const auto& e) { Put(payload, e); }, entry);
  Out out;
  out.Bytes(kMarker.data(), kMarker.size());
  out.U8(kVersion);
  out.U8(static_cast<uint8_t>(TypeOf(entry)));
  out.Text(payload.bytes());
  out.U32(CrcOf(out.bytes()));
  return std::move(out.bytes());
}

DecodedJournal DecodeJournal(std::string_view bytes) {
  constexpr size_t kNone = std::string_view::npos;
  DecodedJournal journal;
  // Zero bytes up to the end are room the host reserved for entries to
  // come, which a run cut short leaves: neither entries nor damage. A whole
  // entry may still end in zero bytes, and a torn one may end anywhere.
  size_t last = bytes.find_last_not_of('\0');
  size_t written = last == kNone ? 0 : last + 1;
  size_t at = 0;
  size_t badFrom = kNone;  // where the bytes that hold no entry began
  auto closeDamage = [&](size_t end, bool torn) {
    if (badFrom != kNone && badFrom < end) journal.damage.push_back({badFrom, end - badFrom, torn});
    badFrom = kNone;
  };
  while (at < written) {
    size_t size = 0;
    if (std::optional<Entry> entry = EntryAt(bytes, at, &size)) {
      // The bytes of the entry whose write failed, right before the end.
      const auto* end = std::get_if<RunEndEntry>(&*entry);
      closeDamage(at, end != nullptr && badFrom == end->failedEntryAt);
      journal.entries.push_back({at, size, std::move(*entry)});
      at += size;
      continue;
    }
    if (badFrom == kNone) badFrom = at;
    // A torn last entry is what a cut-short run leaves: it is named so,
    // from the marker it begins with.
    if (NextMarker(bytes, at + 1) == bytes.size() &&
        (CutEntryAt(bytes, at) || CutEntryAt(bytes.substr(0, written), at))) {
      closeDamage(at, false);
      badFrom = at;
      closeDamage(bytes.size(), true);
      return journal;
    }
    at = NextMarker(bytes, at + 1);
  }
  closeDamage(written, false);
  return journal;
}

}  // namespace journal
