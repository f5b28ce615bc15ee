// The journal's folder on a POSIX host (platform/journal_store.h).
//
// Every call opens the folder afresh by the link rule of
// platform/posix/host_links.h (a link on the way followed only when no one
// else could have aimed it; one in the folder's own place never; missing
// folders made with mode 0700 by Create) and checks what it opened (a folder, the caller's own, not
// writable by group or others) before it touches a file, and then works inside it with openat,
// unlinkat and fstatat, so that neither the folder nor a file can be a symbolic link. Files are
// created with O_EXCL and mode 0600; a file that is not a regular file of the caller's own, or that
// group or others may write, is refused.
//
// Appends go through a shared mapping of the file: the bytes are the
// host's (in its page cache) as soon as they are copied, as after a write,
// without a system call per entry. The file is reserved ahead in growing
// steps with posix_fallocate, so that a full disk is an error of the
// append that needs the room, never a fault on a mapped page; Close cuts
// the file back to what was appended; Sync writes the pages appended since
// the last one to the disk. A run that ends without Close leaves
// the reserved rest as zero bytes after its last entry, which the journal
// format's reader passes over. Where the host can't map or reserve, the
// store writes each append at the end instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/journal_store.h"

namespace platform {

class PosixJournalStore : public JournalStore {
 public:
  // folder is an absolute host path. A non-empty problem says why no folder
  // could be chosen: every call then fails with it.
  // syncs false (SIFTER_JOURNAL_SYNC=off): Sync does nothing.
  explicit PosixJournalStore(std::string folder, std::string problem = "", bool syncs = true);

  std::string Folder() override { return folder_; }
  JournalStatus Create(const std::string& stem, std::string* name, JournalHandle* handle) override;
  JournalStatus Append(JournalHandle handle, const void* bytes, size_t count) override;
  // msync of the mapped pages appended since the last sync (on Linux that
  // is a fdatasync of their range), else fdatasync; at the first, fsync of
  // the folder, which holds the file's new entry.
  JournalStatus Sync(JournalHandle handle) override;
  bool Syncs() const override { return syncs_; }
  JournalStatus Close(JournalHandle handle) override;
  JournalStatus List(std::vector<std::string>* names) override;
  JournalStatus Read(const std::string& name, std::string* bytes) override;
  JournalStatus Remove(const std::string& name) override;
  // openat with O_APPEND | O_CREAT | O_NOFOLLOW and mode 0600, and the
  // checks of a journal file.
  JournalStatus AppendToFile(const std::string& name, const void* bytes, size_t count) override;
  // stat and faccessat (the effective ids) on the folder, or on the folders
  // above it down to the first one missing; nothing is made or opened but
  // an existing folder, with the checks of every call.
  JournalStatus Probe() override;

 private:
  // Opens the folder, made first (with its parents) when make is set, and
  // checks it: 0 and *fd, or the failure.
  JournalStatus OpenFolder(bool make, int* fd);
  std::string PathOf(const std::string& name) const;
  JournalStatus OpenEntry(const std::string& name, int flags, const char* noun, int* fd);

  // A journal file being appended to.
  struct Appending {
    int fd = -1;
    std::string path;
    size_t length = 0;        // the bytes appended
    size_t reserved = 0;      // the file's size: length and the zeros reserved after it
    uint8_t* view = nullptr;  // the mapping of the reserved bytes, or none
    bool writeEach = false;   // the host can't map or reserve: write each append
    size_t synced = 0;        // the bytes on stable storage
    bool folderSynced = false;
  };
  // Makes room in a's mapping for count more bytes, or fails; may turn a
  // to writing each append.
  JournalStatus Reserve(Appending& a, size_t count);
  JournalStatus WriteAtEnd(Appending& a, const void* bytes, size_t count);

  std::string folder_;
  std::string problem_;
  bool syncs_;
  OpenJournals<Appending> open_;
};

}  // namespace platform
