/*
 * Checks that ReadOnlyEnv refuses changes and forwards the rest, in two layers. The first fixture
 * stacks ReadOnlyEnv on a FaultEnv on a MemoryEnv, so its tests can count which operations got
 * past the refusal as well as compare the files. The second is a typed suite that runs the same
 * contract over a host-backed world and a memory world, and looks at the files through the world
 * rather than through the Env under test. In both, SetUp lays down the same two files before each
 * test.
 */
#include "platform/read_only_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testsupport/env_worlds.h"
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
  // Each Env is built over the one declared before it, so the order of these three members must
  // stay: files has to exist first and go last.
  testsupport::MemoryEnv files;
  FaultEnv below{files};
  ReadOnlyEnv env{below};
};

TEST_F(ReadOnlyEnvTest, EveryChangeIsRefusedBeforeItReachesTheFiles) {
  // const auto makes a copy even if files() returns a reference, so a later change to the files
  // can't also change what they are compared with.
  const auto before = files.files();
  FileHandle handle = -1;
  EXPECT_EQ(env.Create("C:\\VBBS\\DATA\\SIFTER.LOG", &handle), 5);
  EXPECT_EQ(env.Create("C:\\VBBS\\DATA\\USERS.DAT", &handle), 5);  // no truncation either
  EXPECT_EQ(env.Delete("C:\\VBBS\\DATA\\USERS.DAT"), 5);
  ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\USERS.DAT", &handle), 0);
  // Starts at a value the refusal must overwrite: a Write that left it alone would still show 99.
  size_t written = 99;
  EXPECT_EQ(env.Write(handle, "XY", 2, &written), 5);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(files.files(), before);
  // Unchanged contents alone could also come from a call that failed further down. A sum of 0
  // shows that none of these operations reached the Env below.
  EXPECT_EQ(
      below.Count(FileOp::kCreate) + below.Count(FileOp::kWrite) + below.Count(FileOp::kDelete), 0);
}

TEST_F(ReadOnlyEnvTest, OpensForReadingOnlyAndReadsWhatIsThere) {
  FileHandle handle = -1;
  ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\LOCKED.DAT", &handle), 0);  // read-only: readable
  EXPECT_EQ(below.ReadOnlyOpenCount(), 1);
  int32_t size = 0;
  ASSERT_EQ(env.FileSize(handle, &size), 0);
  EXPECT_EQ(size, 6);
  // From offset 2 the 6 bytes of "locked" leave "cked", which fills the 4-byte buffer with no
  // terminator, hence the string built from got.
  ASSERT_EQ(env.Seek(handle, 2), 0);
  char bytes[4] = {};
  size_t got = 0;
  ASSERT_EQ(env.Read(handle, bytes, 4, &got), 0);
  EXPECT_EQ(std::string(bytes, got), "cked");
  EXPECT_EQ(env.Close(handle), 0);
  // ReadOnlyEnv doesn't override OpenReadOnly, so this goes through EnvWrapper and brings the
  // count to 2 with the open above.
  EXPECT_EQ(env.OpenReadOnly("C:\\VBBS\\DATA\\USERS.DAT", &handle), 0);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(below.ReadOnlyOpenCount(), 2);
  EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(ReadOnlyEnvTest, FailuresAndTheCurrentDirectoryComeFromTheFiles) {
  FileHandle handle = -1;
  // DOS tells a missing file (2) from a missing directory (3), and both codes must come through
  // unaltered.
  EXPECT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\MISSING.DAT", &handle), 2);
  EXPECT_EQ(env.OpenExisting("C:\\VBBS\\NODIR\\USERS.DAT", &handle), 3);
  bool isDirectory = false;
  ASSERT_EQ(env.QueryAttributes("C:\\VBBS\\DATA", &isDirectory), 0);
  EXPECT_TRUE(isDirectory);
  EXPECT_EQ(env.CurrentDrive(), 'C');
  std::string directory;
  ASSERT_TRUE(env.CurrentDirectory('C', &directory));
  EXPECT_EQ(directory, "VBBS");
}

}  // namespace
}  // namespace platform

namespace testsupport {
namespace {

// ReadOnlyEnv's own contract, over each Env (testsupport/env_worlds.h): the
// host's and MemoryEnv. The world's Env holds C:\VBBS\DATA\USERS.DAT
// ("abcdefgh") and the read-only LOCKED.DAT ("locked").
template <class World>
class ReadOnlyEnvContract : public ::testing::Test {
 protected:
  // The world takes paths with "/" in mixed case, while the tests ask for the same files by DOS
  // paths in other case.
  void SetUp() override {
    world.WriteFile("Vbbs/Data/USERS.DAT", "abcdefgh");
    world.WriteFile("Vbbs/Data/LOCKED.DAT", "locked");
    world.MakeReadOnly("Vbbs/Data/LOCKED.DAT");
  }
  // SIFTER.LOG is the name the refused Create uses, so it must still be absent; the other two must
  // hold what SetUp wrote.
  void ExpectUnchanged() {
    EXPECT_EQ(world.ReadFile("Vbbs/Data/USERS.DAT"), "abcdefgh");
    EXPECT_EQ(world.ReadFile("Vbbs/Data/LOCKED.DAT"), "locked");
    EXPECT_EQ(world.ReadFile("Vbbs/Data/SIFTER.LOG"), std::nullopt);
  }

  // files is a reference into world, and env wraps files, so world must be declared first.
  World world;
  platform::Env& files = world.env();
  platform::ReadOnlyEnv env{files};
};

TYPED_TEST_SUITE_P(ReadOnlyEnvContract);

// Create, Write, Overwrite, Truncate and Delete give 5 and change no byte,
// also on a handle that the Env below opened for writing.
TYPED_TEST_P(ReadOnlyEnvContract, EveryChangeIsRefusedWithFiveAndChangesNoByte) {
  platform::FileHandle handle = -1;
  EXPECT_EQ(this->env.Create("C:\\VBBS\\DATA\\SIFTER.LOG", &handle), 5);
  EXPECT_EQ(this->env.Create("C:\\VBBS\\DATA\\USERS.DAT", &handle), 5);  // no truncation either
  EXPECT_EQ(this->env.Delete("C:\\VBBS\\DATA\\USERS.DAT"), 5);
  EXPECT_EQ(this->env.Delete("C:\\VBBS\\DATA\\LOCKED.DAT"), 5);
  this->ExpectUnchanged();
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\USERS.DAT", &handle), 0);
  size_t written = 99;
  EXPECT_EQ(this->env.Write(handle, "XY", 2, &written), 5);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(this->env.Truncate(handle, 2), 5);
  EXPECT_EQ(this->env.Close(handle), 0);
  this->ExpectUnchanged();
  platform::FileHandle writable = -1;
  // Opened through the Env below, so this handle really can write. The refusals that follow
  // therefore don't depend on how a handle was opened.
  ASSERT_EQ(this->files.OpenExisting("C:\\VBBS\\DATA\\USERS.DAT", &writable), 0);
  written = 99;
  EXPECT_EQ(this->env.Write(writable, "XY", 2, &written), 5);
  EXPECT_EQ(written, 0u);
  written = 99;
  bool held = false;
  EXPECT_EQ(this->env.Overwrite(writable, "XY", 2, &written, &held), 5);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(this->env.Truncate(writable, 2), 5);
  // The file has 8 bytes: 2 would shorten it and 20 would extend it, and both are refused.
  EXPECT_EQ(this->env.Truncate(writable, 20), 5);
  EXPECT_EQ(this->files.Close(writable), 0);
  this->ExpectUnchanged();
}

// Every open is one for reading: a read-only file opens, and what it holds
// reads as through the Env below, sizes and fields too.
TYPED_TEST_P(ReadOnlyEnvContract, OpensForReadingOnlyAndReadsWhatIsThere) {
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\LOCKED.DAT", &handle), 0);
  int32_t size = 0;
  ASSERT_EQ(this->env.FileSize(handle, &size), 0);
  EXPECT_EQ(size, 6);
  ASSERT_EQ(this->env.LastFileSize(handle, &size), 0);
  EXPECT_EQ(size, 6);
  ASSERT_EQ(this->env.Seek(handle, 2), 0);
  char bytes[4] = {};
  size_t got = 0;
  ASSERT_EQ(this->env.Read(handle, bytes, 4, &got), 0);
  EXPECT_EQ(std::string(bytes, got), "cked");
  // The read above ended at offset 6, the end of the file, so the field read needs the position
  // put back to the start.
  ASSERT_EQ(this->env.Seek(handle, 0), 0);
  uint8_t fields[3] = {};
  ASSERT_EQ(this->env.ReadRecordFields(handle, {2, 1, 1}, 3, fields, &got), 0);
  // The bytes at offsets 1, 3 and 5 of "locked": the second of each pair, for three pairs.
  EXPECT_EQ(std::string(fields, fields + got), "okd");
  EXPECT_EQ(this->env.Close(handle), 0);
  // A relative path in lower case, resolved from the current directory C:\VBBS.
  ASSERT_EQ(this->env.OpenReadOnly("data\\users.dat", &handle), 0);
  EXPECT_EQ(this->env.Close(handle), 0);
  this->ExpectUnchanged();
}

// Failures, queries, host paths, probes and the current drive and directory
// are the Env's below: a probe tells what that Env would do.
TYPED_TEST_P(ReadOnlyEnvContract, ForwardsFailuresQueriesProbesAndTheCurrentDirectory) {
  platform::FileHandle handle = -1;
  EXPECT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\MISSING.DAT", &handle), 2);
  EXPECT_EQ(this->env.OpenExisting("C:\\VBBS\\NODIR\\USERS.DAT", &handle), 3);
  bool isDirectory = false;
  ASSERT_EQ(this->env.QueryAttributes("C:\\VBBS\\DATA", &isDirectory), 0);
  EXPECT_TRUE(isDirectory);
  // An ordinary file, a read-only one, an absent one and one in a missing directory, each with
  // three kinds of access: 12 probes. Answers are compared with the Env below rather than with
  // fixed codes, so a world may answer in its own way.
  for (const char* path : {"C:\\VBBS\\DATA\\USERS.DAT", "C:\\VBBS\\DATA\\LOCKED.DAT",
                           "C:\\VBBS\\DATA\\SIFTER.LOG", "C:\\VBBS\\NODIR\\X.DAT"}) {
    for (platform::FileAccess access :
         {platform::FileAccess::kOpenReadWrite, platform::FileAccess::kCreate,
          platform::FileAccess::kDelete}) {
      platform::PathProbe mine = this->env.Probe(path, access);
      platform::PathProbe below = this->files.Probe(path, access);
      EXPECT_EQ(mine.error, below.error) << path;
      EXPECT_EQ(mine.hostPath, below.hostPath) << path;
      EXPECT_EQ(mine.reason, below.reason) << path;
    }
  }
  std::string mine;
  std::string below;
  ASSERT_EQ(this->env.HostPathOf("data\\users.dat", &mine), 0);
  ASSERT_EQ(this->files.HostPathOf("data\\users.dat", &below), 0);
  EXPECT_EQ(mine, below);
  EXPECT_EQ(this->env.CurrentDrive(), this->files.CurrentDrive());
  std::string directory;
  ASSERT_TRUE(this->env.CurrentDirectory('C', &directory));
  ASSERT_TRUE(this->files.CurrentDirectory('C', &below));
  EXPECT_EQ(directory, below);
  this->ExpectUnchanged();
}

// GoogleTest needs each TYPED_TEST_P of the suite named here; a new test must be added to this
// list.
REGISTER_TYPED_TEST_SUITE_P(ReadOnlyEnvContract, EveryChangeIsRefusedWithFiveAndChangesNoByte,
                            OpensForReadingOnlyAndReadsWhatIsThere,
                            ForwardsFailuresQueriesProbesAndTheCurrentDirectory);

// Three tests over two worlds make six runs. The prefixes must differ, since both lines
// instantiate the same suite.
INSTANTIATE_TYPED_TEST_SUITE_P(ReadOnlyEnvContractOverTheHost, ReadOnlyEnvContract, HostEnvWorld);
INSTANTIATE_TYPED_TEST_SUITE_P(ReadOnlyEnvContractOverMemory, ReadOnlyEnvContract, MemoryWorld);

}  // namespace
}  // namespace testsupport
