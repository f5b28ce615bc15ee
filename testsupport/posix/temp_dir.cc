// TempDir on POSIX: mkdtemp below $TMPDIR (or /tmp).
#include "testsupport/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sfx-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path = fs::canonical(pattern);
}

void RemoveTree(const fs::path& path) {
  std::error_code ignored;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  // An iterator that fails to move on stays where it is: the walk stops.
  std::error_code walk;
  for (auto it = fs::recursive_directory_iterator(path, walk);
       !walk && it != fs::recursive_directory_iterator(); it.increment(walk)) {
    if (it->is_symlink(ignored)) continue;
    fs::perms wanted = it->is_directory(ignored) ? fs::perms::owner_all
                                                 : fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(it->path(), wanted, fs::perm_options::add, ignored);
  }
  fs::remove_all(path, ignored);
}

}  // namespace testsupport
