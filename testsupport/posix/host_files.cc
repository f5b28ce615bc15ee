// The host's own files as the tests see them on POSIX.
#include "testsupport/host_files.h"

#include <sys/stat.h>

#include <system_error>

#include "testsupport/memory_env.h"

namespace testsupport {

namespace fs = std::filesystem;

bool MakeFolderLink(const fs::path& link, const fs::path& target) {
  std::error_code error;
  // With the error code, a refused link gives false instead of an exception.
  fs::create_directory_symlink(target, link, error);
  return !error;
}

bool OnlyTheUserMayOpen(const fs::path& path) {
  struct stat info = {};
  // lstat looks at a link itself, not its target. Mode 0600 passes and 0640 fails; a missing file
  // gives false.
  return lstat(path.c_str(), &info) == 0 && (info.st_mode & 077) == 0;
}

fs::path HostRootOfZ() { return fs::path("/"); }

std::string DosPathOf(const fs::path& host) {
  std::string dos = "Z:";
  // The host's root is Z:, so /tmp/a becomes Z:\tmp\a.
  for (char c : host.string()) dos += c == '/' ? '\\' : c;
  return dos;
}

std::string MemoryHostPath(const std::string& rest) { return "/memory/" + rest; }

}  // namespace testsupport
