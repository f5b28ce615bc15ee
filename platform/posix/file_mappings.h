// Read-only shared mappings of the files that scans read, held for the run.
//
// A message file is opened, scanned and closed for every purged user; the
// mapping stays from one scan to the next (a mapping outlives the descriptor
// it was made from), so the later scans cost neither a system call nor a page
// fault. One mapping per host path: it is used again while that path names
// the same file (device and inode) and the mapping is long enough; it is made
// longer when the file has grown, and made anew when the path names another
// file (the BBS may rename a new file over the old one). Nothing is ever
// written through a mapping.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileMappings {
 public:
  FileMappings() = default;
  ~FileMappings();
  FileMappings(const FileMappings&) = delete;
  FileMappings& operator=(const FileMappings&) = delete;

  // The first byte of a mapping of the open file fd, the file identity at
  // hostPath, that reaches at least end bytes into the file; nullptr when
  // none can be made (the file system has no mappings, the host refuses).
  // The mapping may reach beyond the file's end: a page wholly beyond it
  // raises SIGBUS when touched. Valid until the next call.
  const uint8_t* Covering(const std::string& hostPath, FileIdentity identity, int fd, uint64_t end);

  // Bytes of address space mapped now, for the figures and the tests.
  uint64_t MappedBytes() const;
  size_t MappingCount() const { return mappings_.size(); }
  // Mappings made since this object was made, extensions included.
  int MappingsMade() const { return made_; }

 private:
  struct Mapping {
    std::string hostPath;
    FileIdentity identity;
    const uint8_t* base = nullptr;  // nullptr: this file could not be mapped
    uint64_t length = 0;
  };
  void Unmap(Mapping& mapping);

  // Most recently used last; a few files at most are scanned in a run.
  std::vector<Mapping> mappings_;
  int made_ = 0;
};

}  // namespace platform
