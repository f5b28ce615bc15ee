#include "testsupport/temp_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

namespace fs = std::filesystem;

#ifdef _WIN32
// Below SIFTER_TEST_TMP (the Wine launcher sets it to Z:\tmp, so that paths
// are as short as on POSIX), else the host's folder for temporary files.
TempDir::TempDir() {
  const char* tmp = std::getenv("SIFTER_TEST_TMP");
  fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::temp_directory_path();
  static std::mt19937 random(static_cast<uint32_t>(GetCurrentProcessId() ^ GetTickCount()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "sfx-%06x", static_cast<unsigned>(random() & 0xffffff));
    std::error_code error;
    if (fs::create_directory(base / name, error)) {
      path = fs::canonical(base / name);
      return;
    }
  }
  throw std::runtime_error("can't make a temporary folder in " + base.string());
}
#else
TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sfx-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path = fs::canonical(pattern);
}
#endif

TempDir::~TempDir() { RemoveTree(path); }

#ifdef _WIN32
namespace {
// Depth first with plain directory iterators: a folder that can't be read
// or removed is left, and the walk goes on (no recursive iterator, which
// does not always move on from an entry it can't enter).
void RemoveBelow(const fs::path& path, int depth) {
  std::error_code ignored;
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  if (depth < 64 && fs::is_directory(fs::symlink_status(path, ignored))) {
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
      entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) RemoveBelow(entry, depth + 1);
  }
  fs::remove(path, ignored);
}
}  // namespace

void RemoveTree(const fs::path& path) { RemoveBelow(path, 0); }
#else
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

#endif

}  // namespace testsupport
