// A fresh host directory that is removed, with everything in it, when the
// owner goes out of scope.
//
// The directory is made with a short name below the host's folder for
// temporary files ($TMPDIR or /tmp on POSIX; on Windows SIFTER_TEST_TMP,
// which the Wine launcher sets to Z:\tmp, else the host's own), so that
// host paths below it still fit the BBS's 40-character directory fields
// when written as Z: paths. Its path has symbolic links resolved. The
// removal first gives the owner back write and search permission on every
// directory and file below, so a test that made something read-only needs
// no cleanup of its own.
#pragma once

#include <filesystem>

namespace testsupport {

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path path;
};

// Removes a directory tree even where permissions were taken away; ignores
// every failure.
void RemoveTree(const std::filesystem::path& path);

}  // namespace testsupport
