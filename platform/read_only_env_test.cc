/*
 * Drives ReadOnlyEnv over a call-counting layer on top of an in-memory file system. The tests look
 * at both ends: what the caller gets back, and what reached the layers below, by their counts,
 * open handles and file contents.
 */
#include "platform/read_only_env.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/fault_env.h"
#include "testsupport/memory_env.h"

namespace platform {
namespace {

using testsupport::FaultEnv;
using testsupport::FileOp;

// C:\VBBS\DATA holds a file of 8 bytes and a read-only one.
class ReadOnlyEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.SetFile("C:\\VBBS\\DATA\\USERS.DAT", "abcdefgh");
    files.SetFile("C:\\VBBS\\DATA\\LOCKED.DAT", "locked");
    files.SetReadOnly("C:\\VBBS\\DATA\\LOCKED.DAT", true);
  }
  // Calls pass from env through below to files. Each layer holds a reference to the one declared
  // before it, so the order of these members matters.
  testsupport::MemoryEnv files;
  FaultEnv below{files};
  ReadOnlyEnv env{below};
};

TEST_F(ReadOnlyEnvTest, EveryChangeIsRefusedBeforeItReachesTheFiles) {
  const auto before = files.files();
  FileHandle handle = -1;
  EXPECT_EQ(env.Create("C:\\VBBS\\DATA\\SIFTER.LOG", &handle), 5);
  EXPECT_EQ(env.Create("C:\\VBBS\\DATA\\USERS.DAT", &handle), 5);  // no truncation either
  EXPECT_EQ(env.Delete("C:\\VBBS\\DATA\\USERS.DAT"), 5);
  ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\USERS.DAT", &handle), 0);
  // Starts at a nonzero value so that the 0 checked below must have been stored by the refused
  // Write.
  size_t written = 99;
  EXPECT_EQ(env.Write(handle, "XY", 2, &written), 5);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(files.files(), before);
  // Unchanged contents alone would not prove this: a call could have been passed on and failed
  // there.
  EXPECT_EQ(
      below.Count(FileOp::kCreate) + below.Count(FileOp::kWrite) + below.Count(FileOp::kDelete), 0);
}

TEST_F(ReadOnlyEnvTest, OpensForReadingOnlyAndReadsWhatIsThere) {
  FileHandle handle = -1;
  ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\LOCKED.DAT", &handle), 0);  // read-only: readable
  // OpenExisting was the call made, yet it arrives below as a read-only open.
  EXPECT_EQ(below.ReadOnlyOpenCount(), 1);
  int32_t size = 0;
  ASSERT_EQ(env.FileSize(handle, &size), 0);
  EXPECT_EQ(size, 6);
  // From position 2 of the 6 bytes of "locked", 4 are left, which just fill the buffer.
  ASSERT_EQ(env.Seek(handle, 2), 0);
  char bytes[4] = {};
  size_t got = 0;
  ASSERT_EQ(env.Read(handle, bytes, 4, &got), 0);
  EXPECT_EQ(std::string(bytes, got), "cked");
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(env.OpenReadOnly("C:\\VBBS\\DATA\\USERS.DAT", &handle), 0);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(below.ReadOnlyOpenCount(), 2);
  // Shows that both Close calls reached the files.
  EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(ReadOnlyEnvTest, FailuresAndTheCurrentDirectoryComeFromTheFiles) {
  FileHandle handle = -1;
  // A missing file in a folder that exists gives 2; a missing folder on the way gives 3.
  EXPECT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\MISSING.DAT", &handle), 2);
  EXPECT_EQ(env.OpenExisting("C:\\VBBS\\NODIR\\USERS.DAT", &handle), 3);
  bool isDirectory = false;
  ASSERT_EQ(env.QueryAttributes("C:\\VBBS\\DATA", &isDirectory), 0);
  EXPECT_TRUE(isDirectory);
  EXPECT_EQ(env.CurrentDrive(), 'C');
  std::string directory;
  ASSERT_TRUE(env.CurrentDirectory('C', &directory));
  // The directory comes without a drive letter or a leading backslash.
  EXPECT_EQ(directory, "VBBS");
}

}  // namespace
}  // namespace platform
