/*
 * Turns journal entries into framed bytes and back. Encoding picks the entry's own type, lets the
 * matching Put append its fields to an Out, and hands type and payload to SealEntry. Decoding runs
 * the other way: ScanFrames calls back with each frame, the frame's type number selects a struct,
 * and that struct's Take reads the payload through an In and checks its values. Put and Take of
 * one type must name the same fields in the same order, since the payload holds no field names or
 * tags.
 */
#include "journal/entries.h"

#include <optional>
#include <type_traits>

namespace journal {

namespace {

// Take refuses a VoteEntry that claims more bytes than this, so in a decoded entry slotBytes stays
// within the two-byte slot array.
constexpr uint8_t kMaxSlotBytes = 2;

// Appends fields to a payload.
class Out {
 public:
  void U8(uint8_t value) { bytes_ += static_cast<char>(value); }
  void U32(uint32_t value) {
    // Lowest byte first, whatever the host's own byte order: 0x13000070 goes out as 70 00 00 13.
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(value >> (8 * i)));
  }
  void S32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void Bytes(const uint8_t* data, size_t size) {
    bytes_.append(reinterpret_cast<const char*>(data), size);
  }
  // The length goes in front, so a text may hold zero bytes or line ends; "ab" becomes 02 00 00 00
  // 61 62.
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
    // Past the end U8 gives 0, so a cut integer yields a plausible number. Callers must ask Ok or
    // Whole before they trust it.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(U8()) << (8 * i);
    return value;
  }
  // FF FF FF FF comes back as -1, which is how negative numbers reach the range checks in Take.
  int32_t S32() { return static_cast<int32_t>(U32()); }
  void Bytes(uint8_t* data, size_t size) {
    // On failure the caller's array keeps what it held and nothing is consumed.
    if (!Have(size)) return;
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(bytes_[at_ + i]);
    at_ += size;
  }
  std::string Text() {
    uint32_t size = U32();
    // The length comes from the payload and may be anything, so it is checked before a byte is
    // copied.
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
    // at_ never passes the end, so the subtraction can't wrap, while at_ + size could for a huge
    // size. With 10 bytes and at_ at 6, a size of 4 fits and 1000 does not.
    if (ok_ && size <= bytes_.size() - at_) return true;
    // Never set back to true, so a shorter field after a failed one can't succeed from the wrong
    // position.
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

// The payload has a fixed size: 1 + 4 + 4 + 2 + 4 = 15 bytes.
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
  // Both bytes are written even when slotBytes is 0 or 1, which keeps the payload's length fixed.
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

void Put(Out& out, const UndoneEntry& e) {
  out.Text(e.time);
  out.S32(e.userNumber);
  out.U8(e.forced);
}

void Put(Out& out, const ReadBackEntry& e) {
  out.U8(e.file);
  out.S32(e.userNumber);
  out.S32(e.index);
  out.S32(e.topic);
  out.Text(e.now);
}

// Each payload's reader: false when the payload is not exactly one of its
// kind.
bool Take(In& in, StartEntry& e) {
  e.startTime = in.Text();
  e.hostFolder = in.Text();
  uint8_t drives = in.U8();
  for (uint8_t i = 0; i < drives; ++i) {
    // Read in a statement of its own, because the order in which a call's arguments are evaluated
    // is not fixed and the letter must come before the text.
    char letter = static_cast<char>(in.U8());
    e.drives.emplace_back(letter, in.Text());
  }
  uint32_t arguments = in.U32();
  // Each argument takes at least its length field: a count beyond what the
  // payload can hold is no valid one, and must not reserve memory.
  for (uint32_t i = 0; i < arguments && in.Ok(); ++i) e.arguments.push_back(in.Text());
  e.sysPathsDosPath = in.Text();
  e.sysPathsHostPath = in.Text();
  if (!in.Whole()) return false;
  if (e.arguments.size() != arguments) return false;
  return true;
}

bool Take(In& in, FoldersEntry& e) {
  for (Folder* folder : {&e.data, &e.mail, &e.system}) {
    folder->dirText = in.Text();
    folder->hostFolder = in.Text();
  }
  return in.Whole();
}

bool Take(In& in, PreviousLogEntry& e) {
  e.kind = in.U8();
  e.bytes = in.Text();
  // Only kind 1 may carry bytes; kind 0 or 2 with a text that isn't empty is refused.
  if (!in.Whole() || e.kind > 2 || (e.kind != 1 && !e.bytes.empty())) return false;
  return true;
}

bool Take(In& in, UserFileEntry& e) {
  e.dosPath = in.Text();
  e.hostPath = in.Text();
  return in.Whole();
}

bool Take(In& in, UserEntry& e) {
  e.userNumber = in.S32();
  in.Bytes(e.record.bytes.data(), e.record.bytes.size());
  if (!in.Whole() || e.userNumber < 1) return false;
  return true;
}

bool Take(In& in, MailEntry& e) {
  // The raw number is kept because the cast to MailFile accepts any byte; the check below lets
  // only 1 and 2 through.
  uint8_t file = in.U8();
  e.file = static_cast<MailFile>(file);
  e.userNumber = in.S32();
  e.index = in.S32();
  in.Bytes(e.deletedMark.data(), e.deletedMark.size());
  in.Bytes(e.owner.data(), e.owner.size());
  if (!in.Whole() || (file != 1 && file != 2) || e.userNumber < 1 || e.index < 0) {
    return false;
  }
  return true;
}

bool Take(In& in, VoteEntry& e) {
  e.topic = in.S32();
  e.userNumber = in.S32();
  e.sizeBefore = in.U32();
  e.slotBytes = in.U8();
  in.Bytes(e.slot.data(), e.slot.size());
  if (!in.Whole() || e.topic < 1 || e.userNumber < 1 || e.slotBytes > kMaxSlotBytes) {
    return false;
  }
  return true;
}

bool Take(In& in, PassEndEntry& e) {
  e.userCount = in.S32();
  e.purged = in.S32();
  return in.Whole();
}

bool Take(In& in, IndexEntry& e) {
  e.dosPath = in.Text();
  return in.Whole();
}

bool Take(In& in, RunEndEntry& e) {
  e.cause = in.U8();
  e.exitCode = in.S32();
  e.location = in.U32();
  e.failedEntryAt = in.U32();
  return in.Whole();
}

bool Take(In& in, UndoneEntry& e) {
  e.time = in.Text();
  e.userNumber = in.S32();
  e.forced = in.U8();
  // User number 0 is valid here, unlike in the other entries, as it stands for the whole run.
  return in.Whole() && e.userNumber >= 0 && e.forced <= 1;
}

bool Take(In& in, ReadBackEntry& e) {
  e.file = in.U8();
  e.userNumber = in.S32();
  e.index = in.S32();
  e.topic = in.S32();
  e.now = in.Text();
  return in.Whole() && e.file >= 1 && e.file <= 4 && e.userNumber >= 1 && e.index >= 0;
}

// An entry's bytes, by its own type: its number and its payload's writer
// come with it.
template <typename E>
std::string Encode(const E& entry) {
  Out payload;
  Put(payload, entry);
  return SealEntry(static_cast<uint8_t>(E::kType), payload.bytes());
}

// The payload as an entry of type E, if it is exactly one.
template <typename E>
std::optional<Entry> Decode(std::string_view payload) {
  In in(payload);
  E entry;
  if (!Take(in, entry)) return std::nullopt;
  return entry;
}

// The payload as an entry of the type whose number the frame holds: of
// the alternatives of Entry, the one whose kType it is.
template <typename... E>
std::optional<Entry> DecodeAsTypeOf(uint8_t type, std::string_view payload,
                                    std::type_identity<std::variant<E...>>) {
  // Stays empty when no alternative has this number, so an unknown type is refused just like a
  // malformed payload.
  std::optional<Entry> entry;
  ((static_cast<uint8_t>(E::kType) == type ? void(entry = Decode<E>(payload)) : void()), ...);
  return entry;
}

// Compares each pair of types at compile time. With a shared number, DecodeAsTypeOf would try both
// structs and the later result would replace the earlier one.
template <typename... E>
constexpr bool TypesDiffer(std::type_identity<std::variant<E...>>) {
  constexpr EntryType types[] = {E::kType...};
  for (size_t i = 0; i < sizeof...(E); ++i) {
    for (size_t k = i + 1; k < sizeof...(E); ++k) {
      if (types[i] == types[k]) return false;
    }
  }
  return true;
}
static_assert(TypesDiffer(std::type_identity<Entry>{}), "two kinds of entry share a type");

}  // namespace

std::string EncodeEntry(const Entry& entry) {
  return std::visit([](const auto& e) { return Encode(e); }, entry);
}

// Entries are collected inside the callback while ScanFrames returns the damage. Decoded texts are
// copies, so they don't depend on the caller's buffer.
DecodedJournal DecodeJournal(std::string_view bytes) {
  DecodedJournal journal;
  journal.damage = ScanFrames(bytes, [&](const Frame& frame) {
    std::optional<Entry> entry =
        DecodeAsTypeOf(frame.type, frame.payload, std::type_identity<Entry>{});
    // A frame can be intact and still hold nonsense; the default verdict turns it down, and
    // nothing is added to the entries.
    if (!entry) return FrameVerdict{};
    FrameVerdict verdict{true, std::nullopt};
    if (const auto* end = std::get_if<RunEndEntry>(&*entry)) {
      // Lets the scan tell a write that failed at this offset from other damage. The value is
      // passed on unchanged, kNoFailedEntry included.
      verdict.failedEntryAt = end->failedEntryAt;
    }
    // Comes after the look at RUN-END, since end points into the entry that is moved from here.
    journal.entries.push_back({frame.offset, frame.size, std::move(*entry)});
    return verdict;
  });
  return journal;
}

}  // namespace journal
