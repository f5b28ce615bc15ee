#include "journal/framing.h"

#include "support/crc32.h"

namespace journal {

namespace {

void AppendU32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<uint8_t>(value >> (8 * i)));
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

// The whole, well-sealed frame at at, if there is one.
std::optional<Frame> FrameAt(std::string_view bytes, size_t at) {
  if (!MarkerAt(bytes, at)) return std::nullopt;
  size_t left = bytes.size() - at;
  if (left < kHeaderSize + kCheckSize) return std::nullopt;
  if (static_cast<uint8_t>(bytes[at + 4]) != kVersion) return std::nullopt;
  uint64_t length = U32At(bytes, at + 6);
  if (length > left - kHeaderSize - kCheckSize) return std::nullopt;
  size_t body = kHeaderSize + static_cast<size_t>(length);
  if (CrcOf(bytes.substr(at, body)) != U32At(bytes, at + body)) return std::nullopt;
  return Frame{at, body + kCheckSize, static_cast<uint8_t>(bytes[at + 5]),
               bytes.substr(at + kHeaderSize, static_cast<size_t>(length))};
}

size_t NextMarker(std::string_view bytes, size_t from) {
  std::string_view marker(reinterpret_cast<const char*>(kMarker.data()), kMarker.size());
  size_t found = bytes.find(marker, from);
  return found == std::string_view::npos ? bytes.size() : found;
}

}  // namespace

std::string SealEntry(uint8_t type, std::string_view payload) {
  std::string bytes(reinterpret_cast<const char*>(kMarker.data()), kMarker.size());
  bytes += static_cast<char>(kVersion);
  bytes += static_cast<char>(type);
  AppendU32(bytes, static_cast<uint32_t>(payload.size()));
  bytes += payload;
  AppendU32(bytes, CrcOf(bytes));
  return bytes;
}

std::vector<Damage> ScanFrames(std::string_view bytes,
                               const std::function<FrameVerdict(const Frame&)>& take) {
  constexpr size_t kNone = std::string_view::npos;
  std::vector<Damage> damage;
  // Zero bytes up to the end are room the host reserved for entries to
  // come, which a run cut short leaves: neither entries nor damage. A whole
  // entry may still end in zero bytes, and a torn one may end anywhere.
  size_t last = bytes.find_last_not_of('\0');
  size_t written = last == kNone ? 0 : last + 1;
  size_t at = 0;
  size_t badFrom = kNone;  // where the bytes that hold no entry began
  auto closeDamage = [&](size_t end, bool torn) {
    if (badFrom != kNone && badFrom < end) damage.push_back({badFrom, end - badFrom, torn});
    badFrom = kNone;
  };
  while (at < written) {
    if (std::optional<Frame> frame = FrameAt(bytes, at)) {
      FrameVerdict verdict = take(*frame);
      if (verdict.valid) {
        // The bytes of the entry whose write failed, right before the end.
        closeDamage(at, verdict.failedEntryAt && badFrom == *verdict.failedEntryAt);
        at += frame->size;
        continue;
      }
    }
    if (badFrom == kNone) badFrom = at;
    // A torn last entry is what a cut-short run leaves: it is named so,
    // from the marker it begins with.
    if (NextMarker(bytes, at + 1) == bytes.size() &&
        (CutEntryAt(bytes, at) || CutEntryAt(bytes.substr(0, written), at))) {
      closeDamage(at, false);
      badFrom = at;
      closeDamage(bytes.size(), true);
      return damage;
    }
    at = NextMarker(bytes, at + 1);
  }
  closeDamage(written, false);
  return damage;
}

}  // namespace journal
