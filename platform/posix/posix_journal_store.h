// The journal's folder on a POSIX host (platform/journal_store.h).
//
// Every call opens the folder afresh with O_DIRECTORY | O_NOFOLLOW and
// checks what it opened (a folder, the caller's own, not writable by group
// or others) before it touches a file, and then works inside it with
// openat, unlinkat and fstatat, so that neither the folder nor a file can
// be a symbolic link. Files are created with O_EXCL and mode 0600 and
// written with O_APPEND; a file that is not a regular file of the caller's
// own, or that group or others may write, is refused.
#pragma once

#include <map>
#include <string>

#include "platform/journal_store.h"

namespace platform {

class PosixJournalStore : public JournalStore {
 public:
  // folder is an absolute host path. A non-empty problem says why no folder
  // could be chosen: every call then fails with it.
  explicit PosixJournalStore(std::string folder, std::string problem = "");

  std::string Folder() override { return folder_; }
  JournalStatus Create(const std::string& stem, std::string* name, JournalHandle* handle) override;
  JournalStatus Append(JournalHandle handle, const void* bytes, size_t count) override;
  JournalStatus Close(JournalHandle handle) override;
  JournalStatus List(std::vector<std::string>* names) override;
  JournalStatus Read(const std::string& name, std::string* bytes) override;
  JournalStatus Remove(const std::string& name) override;
  // stat and faccessat (the effective ids) on the folder, or on the folders
  // above it down to the first one missing; nothing is made or opened but
  // an existing folder, with the checks of every call.
  JournalStatus Probe() override;

 private:
  // Opens the folder, made first (with its parents) when make is set, and
  // checks it: 0 and *fd, or the failure.
  JournalStatus OpenFolder(bool make, int* fd);
  std::string PathOf(const std::string& name) const;

  std::string folder_;
  std::string problem_;
  std::map<JournalHandle, std::string> open_;  // the host path of each open file
};

}  // namespace platform
