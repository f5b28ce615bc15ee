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

FileMappings::~FileMappings() {
  for (auto& [path, mapping] : mappings_) Unmap(mapping);
}

void FileMappings::Unmap(Mapping& mapping) {
  if (mapping.base != nullptr) munmap(mapping.base, static_cast<size_t>(mapping.length));
  mapping.base = nullptr;
  mapping.length = 0;
}

void FileMappings::MakeRoomFor(const std::string& path) {
  if (mappings_.size() < room_) return;
  if (dropped_.count(path) != 0 && room_ < kMostRoom) {
    // More files are in use than the table holds: dropping one would only
    // have it mapped again a moment later.
    room_ *= 2;
    return;
  }
  auto oldest = mappings_.begin();
  for (auto it = mappings_.begin(); it != mappings_.end(); ++it) {
    if (it->second.lastUse < oldest->second.lastUse) oldest = it;
  }
  Unmap(oldest->second);
  if (dropped_.size() >= kMostRoom) dropped_.clear();
  dropped_.insert(oldest->first);
  mappings_.erase(oldest);
}

uint8_t* FileMappings::Covering(const std::string& hostPath, FileIdentity identity, int fd,
                                uint64_t end, bool writable) {
  ++uses_;
  auto found = mappings_.find(hostPath);
  if (found != mappings_.end()) {
    Mapping& held = found->second;
    held.lastUse = uses_;
    if (held.identity == identity) {
      if (held.unmappable) return nullptr;
      if (held.base != nullptr && held.length >= end) {
        if (!writable || held.writable) return held.base;
        if (held.writeRefused) return nullptr;  // the reads keep theirs
      }
    }
    // Too short, not writable, or of the file that the path named before.
    Unmap(held);
  } else {
    MakeRoomFor(hostPath);
  }
  Mapping& mapping = mappings_[hostPath];
  bool refusedBefore = mapping.identity == identity && mapping.writeRefused;
  mapping = Mapping{};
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
  for (const auto& [path, mapping] : mappings_) bytes += mapping.length;
  return bytes;
}

}  // namespace platform
