// How the journal's entries lie in its file, whatever they hold: each one
// framed so that a reader takes every whole entry and finds its way past a
// damaged one. What the types and payloads are is journal/entries.h's.
//
// A journal file is a sequence of entries and nothing else. Each entry:
//
//   offset  size  field
//   0       4     marker: A7 53 4A 45 (0xA7 and "SJE")
//   4       1     format version: 1
//   5       1     type
//   6       4     payload length L, little-endian
//   10      L     payload
//   10+L    4     CRC-32 (support/crc32.h) of bytes 0 to 10+L-1, little-endian
//
// Every entry is handed to the host before the change it describes. A run
// cut short (a crash, a kill) ends without its last entry, which may be cut
// anywhere; an entry whose write failed may have left some of its bytes,
// and a later entry (RUN-END) may then say where they begin. A reader takes
// each entry whose marker, version, length, CRC and payload are whole and
// valid; after anything else it looks for the next marker, so that one
// damaged entry never hides the whole ones after it. The host may reserve
// room ahead of the entries: zero bytes from the end of what was written to
// the end of the file are no entry and no damage (a run cut short leaves
// them).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal {

constexpr std::array<uint8_t, 4> kMarker = {0xA7, 'S', 'J', 'E'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 10;  // marker, version, type, length
constexpr size_t kCheckSize = 4;

// The entry's bytes as they go into the file: marker, version, type,
// length, payload and CRC.
std::string SealEntry(uint8_t type, std::string_view payload);

// A whole, well-sealed entry in the file: its marker, version, length and
// CRC are right; whether its payload is one of its type, the reader says.
struct Frame {
  size_t offset = 0;
  size_t size = 0;  // header, payload and CRC
  uint8_t type = 0;
  std::string_view payload;
};

// What the reader makes of a frame.
struct FrameVerdict {
  bool valid = false;  // the payload is exactly one of the frame's type
  // Where the bytes of an entry whose write failed begin, when the entry
  // says so (RUN-END does), as the entry holds it.
  std::optional<uint64_t> failedEntryAt;
};

// A stretch of the file that held no whole, valid entry.
struct Damage {
  size_t offset = 0;
  size_t size = 0;
  // What is left of an entry whose write was cut short, before the change
  // it was to describe: the journal ends inside it (a crash, a kill), or a
  // valid entry right after it names it as the one that failed. Otherwise
  // the bytes are damaged.
  bool torn = false;
};

// Walks the journal's bytes from the start, handing each frame to take in
// the order of the file; gives back the stretches that held no entry take
// found valid, in the order of the file.
std::vector<Damage> ScanFrames(std::string_view bytes,
                               const std::function<FrameVerdict(const Frame&)>& take);

}  // namespace journal
