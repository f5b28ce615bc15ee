/*
 * Checks that a TempDir leaves nothing behind when its contents have lost their permissions.
 */
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

TEST(TempDirTest, RemovesItselfEvenWithReadOnlyContents) {
  fs::path kept;
  {
    TempDir tmp;
    kept = tmp.path;
    fs::create_directories(tmp.path / "a/b");
    std::ofstream(tmp.path / "a/b/f") << "x";
    chmod((tmp.path / "a/b/f").string().c_str(), 0444);
    chmod((tmp.path / "a/b").string().c_str(), 0555);
    // Locked from the inside out: with a at mode 0, the paths below it could no longer be reached
    // to change them.
    chmod((tmp.path / "a").string().c_str(), 0);
  }
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace testsupport
