// Shared mappings of the files that scans read, held for the run.
//
// A message file is opened, scanned and closed for every purged user; the
// mapping stays from one scan to the next (a mapping outlives the descriptor
// it was made from), so the later scans cost neither a system call nor a page
// fault. One mapping per host path: it is used again while that path names
// the same file (device and inode) and the mapping is long enough; it is made
// longer when the file has grown, and made anew when the path names another
// file (the BBS may rename a new file over the old one).
//
// A mapping is read-only unless it was asked for writing (made from a
// descriptor open for writing): the one thing written through it is a record
// rewritten in place (PosixEnv::Overwrite), since a store into a mapping can
// never make the file longer.
//
// The table holds a mapping for every file in use: it starts with room for
// a few dozen, and when a file that had to give up its mapping for want of
// room is asked for again (a run that reads more files in turn, such as a
// vote file per topic, than the table holds), the room doubles, so that no
// file is mapped again and again. A process that reads many files once
// each keeps only the latest ones.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/path_numbers.h"

namespace platform {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class FileMappings {
 public:
  // The room a table starts with, and the most it grows to (far below the
  // host's limit of mappings per process).
  static constexpr size_t kInitialRoom = 64;
  static constexpr size_t kMostRoom = 8192;

  FileMappings() = default;
  ~FileMappings();
  FileMappings(const FileMappings&) = delete;
  FileMappings& operator=(const FileMappings&) = delete;

  // The first byte of a mapping of the open file fd, the file identity at
  // hostPath, that reaches at least end bytes into the file; nullptr when
  // none can be made (the file system has no mappings, the host refuses).
  // writable: one that may be written through (fd must be open for
  // writing), else nullptr; otherwise it must not be. A file the host maps
  // only for reading still gets its read-only mapping for the reads. The mapping may reach beyond
  // the file's end: a page wholly beyond it raises SIGBUS when touched. Valid until the next call.
  uint8_t* Covering(const std::string& hostPath, FileIdentity identity, int fd, uint64_t end,
                    bool writable = false);

  // Bytes of address space mapped now, for the figures and the tests.
  uint64_t MappedBytes() const;
  size_t MappingCount() const { return held_.size(); }
  // How many mappings the table holds before it drops one.
  size_t Room() const { return room_; }
  // Mappings made since this object was made, extensions included.
  int MappingsMade() const { return made_; }

 private:
  // More host paths than any run asks for: a process that asks for more
  // empties the table and numbers them afresh.
  static constexpr size_t kMostPaths = 4 * kMostRoom;

  struct Mapping {
    bool held = false;  // in the table
    FileIdentity identity;
    uint8_t* base = nullptr;
    uint64_t length = 0;
    bool writable = false;
    bool writeRefused = false;  // the host maps this file for reading only
    bool unmappable = false;    // the host maps this file not at all
    uint64_t lastUse = 0;       // of uses_, to find the least recently used
  };
  static void Unmap(Mapping& mapping);
  // Makes room for one more: drops the least recently used mapping, or,
  // when the path numbered number gave up its own for want of room before,
  // doubles the room.
  void MakeRoomFor(uint32_t number);
  void Empty();

  // By the number of the host path: a run asks for the same files in the
  // same order for every user, which the numbers find without a hash.
  PathNumbers paths_;
  std::vector<Mapping> mappings_;
  std::vector<uint32_t> held_;  // the numbers of the mappings in the table
  // By number: the path gave up its mapping for want of room.
  std::vector<bool> dropped_;
  size_t droppedCount_ = 0;
  size_t room_ = kInitialRoom;
  uint64_t uses_ = 0;
  int made_ = 0;
};

}  // namespace platform
