// A file layer that keeps every file in memory, for fast in-process runs
// (fuzzing, property tests) that must not touch the host.
//
// Files are keyed by their full DOS path: drive, every component upper-cased
// (a-z only), "\" separators, "." and ".." applied (".." never climbs above
// the root), empty components dropped, a byte 0 ending the path. A path
// without a drive is on the fixed current drive; one that does not start
// with "\" is below that drive's fixed current directory (every other
// drive's current directory is its root). Directories exist only when added
// (SetFile adds a file's parents). Errors follow the host layer: 2 for a
// missing file in an existing directory, 3 for a missing directory, 5 for a
// directory in place of a file or a read-only file opened, created over or
// deleted. Writing past the end extends the file with zero bytes.
//
// The memory's "host": the host path of a key "C:\VBBS\X" is
// MemoryHostPath("C/VBBS/X"), "/memory/C/VBBS/X" (on Windows
// "Z:\memory\C\VBBS\X", a host path in Windows' form), and the DOS path
// of that host path on Z:, "Z:\memory\C\VBBS\X" in any letter case, names
// the key's file again, so that sifter-undo's way of reaching files through
// their journaled host paths works here too.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/env.h"

namespace testsupport {

// The memory's host path of rest ("C/VBBS/X"), in this host's form (each
// host half defines it, in testsupport/<host>/host_files.cc).
std::string MemoryHostPath(const std::string& rest);

class MemoryEnv : public platform::Env {
 public:
  // currentDirectory without drive or leading "\" ("VBBS", "" for the root).
  explicit MemoryEnv(char drive = 'C', std::string currentDirectory = "VBBS");

  // The key of a DOS path as described above.
  std::string Key(const std::string& dosPath) const;

  // Adds the directory and its parents.
  void AddDirectory(const std::string& dosPath);
  // Writes a whole file (parents added); clears its read-only mark.
  void SetFile(const std::string& dosPath, std::string bytes);
  std::optional<std::string> File(const std::string& dosPath) const;
  void SetReadOnly(const std::string& dosPath, bool readOnly);
  // Every file, keyed by Key().
  const std::map<std::string, std::string>& files() const { return files_; }
  // Handles opened or created and not yet closed.
  size_t OpenHandles() const { return handles_.size(); }

  int QueryAttributes(const std::string& dosPath, bool* isDirectory) override;
  int OpenExisting(const std::string& dosPath, platform::FileHandle* handle) override;
  // A read-only file too; writing through the handle gives 5.
  int OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) override;
  int Create(const std::string& dosPath, platform::FileHandle* handle) override;
  int Seek(platform::FileHandle handle, int32_t position) override;
  int Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) override;
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override;
  int FileSize(platform::FileHandle handle, int32_t* size) override;
  int Close(platform::FileHandle handle) override;
  int Delete(const std::string& dosPath) override;
  int Truncate(platform::FileHandle handle, int32_t size) override;
  int HostPathOf(const std::string& dosPath, std::string* hostPath) override;
  // What the operation would give by the rules above; the host path is the
  // key.
  platform::PathProbe Probe(const std::string& dosPath, platform::FileAccess access) override;
  char CurrentDrive() override { return drive_; }
  bool CurrentDirectory(char drive, std::string* directory) override;

 private:
  struct Open {
    std::string key;
    uint32_t position = 0;
    bool readOnly = false;  // opened for reading only
  };

  // 0 when the directory holding key exists, else 3.
  int ParentError(const std::string& key) const;
  Open* Find(platform::FileHandle handle);

  char drive_;
  std::string currentDirectory_;  // as a key's components, upper-cased
  std::map<std::string, std::string> files_;
  std::set<std::string> directories_;  // keys, the drive roots "C:" included
  std::set<std::string> readOnly_;
  std::map<platform::FileHandle, Open> handles_;
  platform::FileHandle nextHandle_ = 3;
};

}  // namespace testsupport
