// TempDir on Windows: a folder of a random name below SIFTER_TEST_TMP.
#include "testsupport/temp_dir.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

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

}  // namespace testsupport
