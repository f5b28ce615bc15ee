#include "platform/posix/file_mappings.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// More files than a run reads fields of (the two message files, and with
// the journal on the vote file of each topic), so that a test process that
// reads many files in turn holds only the latest ones.
constexpr size_t kMaxMappings = 64;

// A mapping is made an eighth longer than asked for, in whole MiB, so that
// a file that grows a little between scans (the BBS adding a message) is
// still covered. Beyond the file's end this costs address space only.
constexpr uint64_t kGrain = uint64_t{1} << 20;

uint64_t MappingLength(uint64_t end) {
  uint64_t wanted = end + end / 8;
  return (wanted + kGrain - 1) / kGrain * kGrain;
}

}  // namespace

FileMappings::~FileMappings() {
  for (Mapping& mapping : mappings_) Unmap(mapping);
}

void FileMappings::Unmap(Mapping& mapping) {
  if (mapping.base != nullptr) {
    munmap(const_cast<uint8_t*>(mapping.base), static_cast<size_t>(mapping.length));
  }
  mapping.base = nullptr;
  mapping.length = 0;
}

const uint8_t* FileMappings::Covering(const std::string& hostPath, FileIdentity identity, int fd,
                                      uint64_t end) {
  auto found = std::find_if(mappings_.begin(), mappings_.end(),
                            [&](const Mapping& m) { return m.hostPath == hostPath; });
  if (found != mappings_.end() && found->identity == identity &&
      (found->base == nullptr || found->length >= end)) {
    std::rotate(found, found + 1, mappings_.end());  // now the most recently used
    return mappings_.back().base;
  }
  Mapping mapping;
  if (found != mappings_.end()) {
    Unmap(*found);  // too short, or of the file that the path named before
    mappings_.erase(found);
  }
  mapping.hostPath = hostPath;
  mapping.identity = identity;
  uint64_t length = MappingLength(end);
  if (length <= SIZE_MAX) {
    void* base = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    if (base != MAP_FAILED) {
      mapping.base = static_cast<const uint8_t*>(base);
      mapping.length = length;
      ++made_;
    }
  }
  if (mappings_.size() == kMaxMappings) {
    Unmap(mappings_.front());
    mappings_.erase(mappings_.begin());
  }
  mappings_.push_back(std::move(mapping));
  return mappings_.back().base;
}

uint64_t FileMappings::MappedBytes() const {
  uint64_t bytes = 0;
  for (const Mapping& mapping : mappings_) bytes += mapping.length;
  return bytes;
}

}  // namespace platform
