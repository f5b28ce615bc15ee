#include "platform/posix/file_mappings.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

// A mapping is made an eighth longer than asked for, in whole steps of
// 64 KiB, so that a file that grows a little between scans (the BBS adding a
// message) is still covered. Beyond the file's end this costs address space
// only, and a small file (a vote file) takes little of it.
constexpr uint64_t kGrain = uint64_t{1} << 16;

uint64_t MappingLength(uint64_t end) {
  uint64_t wanted = end + end / 8;
  return (wanted + kGrain - 1) / kGrain * kGrain;
}

}  // namespace

FileMappings::~FileMappings() { Empty(); }

void FileMappings::Unmap(Mapping& mapping) {
  if (mapping.base != nullptr) munmap(mapping.base, static_cast<size_t>(mapping.length));
  mapping.base = nullptr;
  mapping.length = 0;
}

void FileMappings::Empty() {
  for (uint32_t number : held_) Unmap(mappings_[number]);
  paths_.Clear();
  mappings_.clear();
  held_.clear();
  dropped_.clear();
  droppedCount_ = 0;
}

void FileMappings::MakeRoomFor(uint32_t number) {
  if (held_.size() < room_) return;
  if (dropped_[number] && room_ < kMostRoom) {
    // More files are in use than the table holds: dropping one would only
    // have it mapped again a moment later.
    room_ *= 2;
    return;
  }
  size_t oldest = 0;
  for (size_t i = 1; i < held_.size(); ++i) {
    if (mappings_[held_[i]].lastUse < mappings_[held_[oldest]].lastUse) oldest = i;
  }
  uint32_t dropping = held_[oldest];
  Unmap(mappings_[dropping]);
  mappings_[dropping] = Mapping{};
  held_[oldest] = held_.back();
  held_.pop_back();
  if (droppedCount_ >= kMostRoom) {
    dropped_.assign(dropped_.size(), false);
    droppedCount_ = 0;
  }
  if (!dropped_[dropping]) {
    dropped_[dropping] = true;
    ++droppedCount_;
  }
}

uint8_t* FileMappings::Covering(const std::string& hostPath, FileIdentity identity, int fd,
                                uint64_t end, bool writable) {
  ++uses_;
  if (paths_.size() >= kMostPaths) Empty();
  uint32_t number = paths_.NumberOf(hostPath);
  if (number >= mappings_.size()) {
    mappings_.resize(number + 1);
    dropped_.resize(number + 1);
  }
  Mapping& mapping = mappings_[number];
  if (mapping.held) {
    mapping.lastUse = uses_;
    if (mapping.identity == identity) {
      if (mapping.unmappable) return nullptr;
      if (mapping.base != nullptr && mapping.length >= end) {
        if (!writable || mapping.writable) return mapping.base;
        if (mapping.writeRefused) return nullptr;  // the reads keep theirs
      }
    }
    // Too short, not writable, or of the file that the path named before.
    Unmap(mapping);
  } else {
    MakeRoomFor(number);
    held_.push_back(number);
  }
  bool refusedBefore = mapping.identity == identity && mapping.writeRefused;
  mapping = Mapping{};
  mapping.held = true;
  mapping.identity = identity;
  mapping.lastUse = uses_;
  uint64_t length = MappingLength(end);
  if (length > SIZE_MAX) {
    mapping.unmappable = true;
    return nullptr;
  }
  auto map = [&](int protection) {
    void* base = mmap(nullptr, static_cast<size_t>(length), protection, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return false;
    mapping.base = static_cast<uint8_t*>(base);
    mapping.length = length;
    ++made_;
    return true;
  };
  if (writable && !refusedBefore && map(PROT_READ | PROT_WRITE)) {
    mapping.writable = true;
    return mapping.base;
  }
  // A file that can be mapped only for reading (a file system that has no
  // shared writable mappings) still serves the reads.
  mapping.writeRefused = writable || refusedBefore;
  if (!map(PROT_READ)) mapping.unmappable = true;
  return writable ? nullptr : mapping.base;
}

uint64_t FileMappings::MappedBytes() const {
  uint64_t bytes = 0;
  for (uint32_t number : held_) bytes += mappings_[number].length;
  return bytes;
}

}  // namespace platform
