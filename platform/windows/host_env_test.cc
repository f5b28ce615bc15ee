// The host's file services on Windows, where they go beyond what every Env
// does.
#include "platform/windows/host_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/drive_sandbox.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(WindowsEnvTruncateTest, CutsBackAndExtendsWithZeroBytes) {
  testsupport::DriveSandbox box;
  box.MapDrive('C', box.root());
  std::ofstream(fs::path(box.Host("VOTE3.DAT")), std::ios::binary) << "abcdefgh";
  WindowsEnv env;
  FileHandle handle = 0;
  ASSERT_EQ(env.OpenExisting("C:\\VOTE3.DAT", &handle), 0);
  ASSERT_EQ(env.Truncate(handle, 4), 0);
  int32_t size = 0;
  ASSERT_EQ(env.FileSize(handle, &size), 0);
  EXPECT_EQ(size, 4);
  ASSERT_EQ(env.Truncate(handle, 6), 0);
  ASSERT_EQ(env.Close(handle), 0);
  std::ifstream in(fs::path(box.Host("VOTE3.DAT")), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("abcd\0\0", 6));
  EXPECT_EQ(env.Truncate(handle, 0), 162);  // no longer open
  ASSERT_EQ(env.OpenReadOnly("C:\\VOTE3.DAT", &handle), 0);
  EXPECT_EQ(env.Truncate(handle, 0), 5);  // opened for reading only
  EXPECT_EQ(env.Close(handle), 0);
}

}  // namespace
}  // namespace platform
