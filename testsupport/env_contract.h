// The contract of the DOS file services (platform/env.h) as one suite of
// tests that every Env must pass: the host's own on each host, MemoryEnv,
// and the wrappers that mean to forward everything (EnvWrapper, FaultEnv
// without faults).
//
// A test file instantiates the suite for its Env with a world
// (testsupport/env_worlds.h) that lays out the files the Env serves:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(PosixEnvContract, EnvContract, HostWorld<PosixEnv>);
//
// (ctest names a case by the first name alone: "PosixEnvContract.OpenNeverCreates<0>".)
//
// The cases about the spelling of names are skipped for a world whose files
// keep none of their own (MemoryEnv's).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "testsupport/env_worlds.h"

namespace testsupport {

// The world holds C:\VBBS\DATA with USERFILE.DAT ("0123456789", spelt
// UserFile.dat), LOCKED.DAT ("read only", read-only) and the folder
// SUB.DAT.
template <class World>
class EnvContract : public ::testing::Test {
 protected:
  void SetUp() override {
    world.MakeDirectory("Vbbs/Data/Sub.dat");
    world.WriteFile("Vbbs/Data/UserFile.dat", "0123456789");
    world.WriteFile("Vbbs/Data/locked.dat", "read only");
    world.MakeReadOnly("Vbbs/Data/locked.dat");
  }

  std::string Read(platform::FileHandle handle, size_t count) {
    std::string bytes(count, '\0');
    size_t got = 99;
    EXPECT_EQ(env.Read(handle, bytes.data(), count, &got), 0);
    bytes.resize(std::min(got, count));
    return bytes;
  }
  void Write(platform::FileHandle handle, const std::string& bytes) {
    size_t written = 0;
    EXPECT_EQ(env.Write(handle, bytes.data(), bytes.size(), &written), 0);
    EXPECT_EQ(written, bytes.size());
  }
  // The size the Env gives for handle (FileSize), or -1 when it fails.
  int32_t SizeOf(platform::FileHandle handle) {
    int32_t size = -1;
    return env.FileSize(handle, &size) == 0 ? size : -1;
  }

  enum class Op { kOpen, kOpenReadOnly, kCreate, kDelete, kQuery };
  struct Refusal {
    Op op;
    const char* path;
    int expected;
  };
  // Each call gives its DOS error number and leaves the files as they were.
  void ExpectRefusals(const std::vector<Refusal>& refusals) {
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(std::string(r.path) + " op " + std::to_string(static_cast<int>(r.op)));
      platform::FileHandle handle = -1;
      bool isDirectory = false;
      int result = -1;
      switch (r.op) {
        case Op::kOpen:
          result = env.OpenExisting(r.path, &handle);
          break;
        case Op::kOpenReadOnly:
          result = env.OpenReadOnly(r.path, &handle);
          break;
        case Op::kCreate:
          result = env.Create(r.path, &handle);
          break;
        case Op::kDelete:
          result = env.Delete(r.path);
          break;
        case Op::kQuery:
          result = env.QueryAttributes(r.path, &isDirectory);
          break;
      }
      if (result == 0 && handle != -1) env.Close(handle);
      EXPECT_EQ(result, r.expected);
      EXPECT_EQ(world.ReadFile("Vbbs/Data/locked.dat"), "read only");
      EXPECT_EQ(world.ReadFile("Vbbs/Data/UserFile.dat"), "0123456789");
    }
  }

  World world;
  platform::Env& env = world.env();
};

TYPED_TEST_SUITE_P(EnvContract);

TYPED_TEST_P(EnvContract, RecordsAreReadAndWrittenInPlace) {
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle), 0);
  ASSERT_EQ(this->env.Seek(handle, 4), 0);
  EXPECT_EQ(this->Read(handle, 3), "456");
  EXPECT_EQ(this->SizeOf(handle), 10);
  EXPECT_EQ(this->Read(handle, 2), "78");  // the size left the position alone
  ASSERT_EQ(this->env.Seek(handle, 2), 0);
  this->Write(handle, "ab");
  EXPECT_EQ(this->Read(handle, 100), "456789");  // a short count is no error
  EXPECT_EQ(this->Read(handle, 5), "");
  ASSERT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/UserFile.dat"), "01ab456789");
}

TYPED_TEST_P(EnvContract, WritingPastTheEndExtendsTheFileWithZeroBytes) {
  this->world.WriteFile("Vbbs/Data/VOTE1.DAT", std::string(8, 'v'));
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("DATA\\VOTE1.DAT", &handle), 0);
  ASSERT_EQ(this->env.Seek(handle, 18), 0);
  this->Write(handle, std::string(2, '\0'));
  EXPECT_EQ(this->SizeOf(handle), 20);
  ASSERT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/VOTE1.DAT"),
            std::string(8, 'v') + std::string(12, '\0'));
}

// A record rewritten where it lies: the bytes go over those the file holds,
// the file keeps its length, and a read sees them at once.
TYPED_TEST_P(EnvContract, OverwriteWritesOverTheBytesTheFileHolds) {
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle), 0);
  ASSERT_EQ(this->env.Seek(handle, 3), 0);
  EXPECT_EQ(this->Read(handle, 4), "3456");
  ASSERT_EQ(this->env.Seek(handle, 3), 0);
  size_t written = 0;
  bool held = false;
  ASSERT_EQ(this->env.Overwrite(handle, "wxyz", 4, &written, &held), 0);
  EXPECT_EQ(written, 4u);
  EXPECT_TRUE(held);
  EXPECT_EQ(this->Read(handle, 3), "789");  // the position moved past them
  ASSERT_EQ(this->env.Seek(handle, 0), 0);
  EXPECT_EQ(this->Read(handle, 10), "012wxyz789");
  EXPECT_EQ(this->SizeOf(handle), 10);
  ASSERT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/UserFile.dat"), "012wxyz789");
}

// What the Env itself did to the file shows in the size as last taken.
TYPED_TEST_P(EnvContract, LastFileSizeIsTheSizeAsOpenedOrAsLastTaken) {
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle), 0);
  int32_t size = 0;
  ASSERT_EQ(this->env.LastFileSize(handle, &size), 0);
  EXPECT_EQ(size, 10);
  ASSERT_EQ(this->env.Seek(handle, 10), 0);
  this->Write(handle, "abcd");
  EXPECT_EQ(this->SizeOf(handle), 14);
  ASSERT_EQ(this->env.LastFileSize(handle, &size), 0);
  EXPECT_EQ(size, 14);
  ASSERT_EQ(this->env.Close(handle), 0);
}

// Positions are DOS's unsigned 32 bits: a negative one lies near 4 GiB.
TYPED_TEST_P(EnvContract, NegativePositionIsFarBeyondTheEnd) {
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle), 0);
  ASSERT_EQ(this->env.Seek(handle, -1048), 0);
  EXPECT_EQ(this->Read(handle, 1048), "");
  ASSERT_EQ(this->env.Close(handle), 0);
}

TYPED_TEST_P(EnvContract, CreateTruncatesAndReplacesACaseInsensitiveMatch) {
  this->world.WriteFile("Vbbs/Data/sifter.log", "old text");
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.Create("C:\\VBBS\\DATA\\SIFTER.LOG", &handle), 0);
  this->Write(handle, "new\r\n");
  ASSERT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/sifter.log"), "new\r\n");
  ASSERT_EQ(this->env.Create("C:\\VBBS\\Fresh.Log", &handle), 0);
  ASSERT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Fresh.Log"), "");
  if (!TypeParam::kKeepsSpelling) GTEST_SKIP() << "these files keep no spelling of their own";
  // The file keeps its name as spelt; a new one gets the name as written.
  EXPECT_EQ(this->world.NamesIn("Vbbs/Data"),
            (std::vector<std::string>{"Sub.dat", "UserFile.dat", "locked.dat", "sifter.log"}));
  EXPECT_EQ(this->world.NamesIn("Vbbs"), (std::vector<std::string>{"Data", "Fresh.Log"}));
}

TYPED_TEST_P(EnvContract, DeleteRemovesTheMatchingFile) {
  this->world.WriteFile("Vbbs/Data/userfile.idx", "index");
  EXPECT_EQ(this->env.Delete("C:\\VBBS\\DATA\\USERFILE.IDX"), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/userfile.idx"), std::nullopt);
  EXPECT_EQ(this->env.Delete("C:\\VBBS\\DATA\\USERFILE.IDX"), 2);
}

TYPED_TEST_P(EnvContract, AttributeQueryTellsFilesFromDirectories) {
  bool isDirectory = true;
  ASSERT_EQ(this->env.QueryAttributes("data\\userfile.dat", &isDirectory), 0);
  EXPECT_FALSE(isDirectory);
  ASSERT_EQ(this->env.QueryAttributes("C:\\VBBS\\DATA\\SUB.DAT", &isDirectory), 0);
  EXPECT_TRUE(isDirectory);
  ASSERT_EQ(this->env.QueryAttributes("C:\\VBBS\\DATA\\LOCKED.DAT", &isDirectory), 0);
  EXPECT_FALSE(isDirectory);
  EXPECT_EQ(this->env.QueryAttributes("C:\\VBBS\\DATA\\NONE.DAT", &isDirectory), 2);
  EXPECT_EQ(this->env.QueryAttributes("C:\\VBBS\\NONE\\NONE.DAT", &isDirectory), 3);
}

// The read-only attribute refuses every change, for root too; reading is
// no change.
TYPED_TEST_P(EnvContract, ReadOnlyAttributeRefusesOpenForWritingCreateAndDelete) {
  using Op = typename TestFixture::Op;
  this->ExpectRefusals({{Op::kOpen, "C:\\VBBS\\DATA\\LOCKED.DAT", 5},
                        {Op::kCreate, "C:\\VBBS\\DATA\\LOCKED.DAT", 5},
                        {Op::kDelete, "C:\\VBBS\\DATA\\LOCKED.DAT", 5},
                        {Op::kOpenReadOnly, "C:\\VBBS\\DATA\\LOCKED.DAT", 0}});
}

TYPED_TEST_P(EnvContract, FolderInPlaceOfAFileIsAccessDenied) {
  using Op = typename TestFixture::Op;
  this->ExpectRefusals({{Op::kOpen, "C:\\VBBS\\DATA\\SUB.DAT", 5},
                        {Op::kCreate, "C:\\VBBS\\DATA\\SUB.DAT", 5},
                        {Op::kDelete, "C:\\VBBS\\DATA\\SUB.DAT", 5},
                        {Op::kOpen, "C:\\", 5},
                        {Op::kOpenReadOnly, "C:\\VBBS\\DATA\\SUB.DAT", 5},
                        {Op::kOpenReadOnly, "C:\\", 5}});
}

// A missing file is 2; a missing folder, or a file used as one, is 3.
TYPED_TEST_P(EnvContract, MissingFileIsTwoAndMissingFolderThree) {
  using Op = typename TestFixture::Op;
  this->ExpectRefusals({{Op::kOpen, "C:\\VBBS\\DATA\\EMAIL.DAT", 2},
                        {Op::kDelete, "C:\\VBBS\\DATA\\EMAIL.DAT", 2},
                        {Op::kOpenReadOnly, "C:\\VBBS\\DATA\\EMAIL.DAT", 2},
                        {Op::kOpen, "C:\\VBBS\\MAIL\\EMAIL.DAT", 3},
                        {Op::kCreate, "C:\\VBBS\\MAIL\\SIFTER.LOG", 3},
                        {Op::kDelete, "C:\\VBBS\\MAIL\\USERFILE.IDX", 3},
                        {Op::kOpenReadOnly, "C:\\VBBS\\MAIL\\EMAIL.DAT", 3},
                        {Op::kOpen, "C:\\VBBS\\DATA\\USERFILE.DAT\\X", 3},
                        {Op::kOpenReadOnly, "C:\\VBBS\\DATA\\USERFILE.DAT\\X", 3},
                        {Op::kQuery, "C:\\VBBS\\DATA\\USERFILE.DAT\\X", 3}});
}

TYPED_TEST_P(EnvContract, ADriveThatIsNoneHasNoFolders) {
  using Op = typename TestFixture::Op;
  this->ExpectRefusals({{Op::kOpen, "Q:\\USERFILE.DAT", 3},
                        {Op::kOpenReadOnly, "Q:\\USERFILE.DAT", 3},
                        {Op::kCreate, "Q:\\SIFTER.LOG", 3},
                        {Op::kDelete, "Q:\\USERFILE.IDX", 3},
                        {Op::kQuery, "Q:\\", 3}});
}

TYPED_TEST_P(EnvContract, ReadOnlyOpenReadsButCannotWrite) {
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenReadOnly("data\\userfile.dat", &handle), 0);
  ASSERT_EQ(this->env.Seek(handle, 6), 0);
  EXPECT_EQ(this->Read(handle, 10), "6789");
  EXPECT_EQ(this->SizeOf(handle), 10);
  ASSERT_EQ(this->env.Seek(handle, 0), 0);
  size_t written = 99;
  EXPECT_NE(this->env.Write(handle, "xx", 2, &written), 0);
  EXPECT_EQ(written, 0u);
  ASSERT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/UserFile.dat"), "0123456789");
}

TYPED_TEST_P(EnvContract, OpenNeverCreates) {
  platform::FileHandle handle = -1;
  EXPECT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\EMAIL.DAT", &handle), 2);
  EXPECT_EQ(this->env.OpenReadOnly("C:\\VBBS\\DATA\\EMAIL.DAT", &handle), 2);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/EMAIL.DAT"), std::nullopt);
}

// Two handles on one file never disturb each other's position.
TYPED_TEST_P(EnvContract, EachHandleHasItsOwnPosition) {
  platform::FileHandle first = -1;
  platform::FileHandle second = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &first), 0);
  ASSERT_EQ(this->env.OpenReadOnly("C:\\VBBS\\DATA\\USERFILE.DAT", &second), 0);
  EXPECT_NE(first, second);
  ASSERT_EQ(this->env.Seek(first, 6), 0);
  EXPECT_EQ(this->Read(second, 2), "01");
  this->Write(first, "AB");
  EXPECT_EQ(this->Read(second, 8), "2345AB89");
  EXPECT_EQ(this->Read(first, 2), "89");
  EXPECT_EQ(this->env.Close(first), 0);
  EXPECT_EQ(this->env.Close(second), 0);
}

TYPED_TEST_P(EnvContract, HandleCallsOnAClosedHandleFail) {
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle), 0);
  ASSERT_EQ(this->env.Close(handle), 0);
  int32_t size = 0;
  size_t count = 0;
  char byte = 0;
  uint8_t field = 0;
  EXPECT_NE(this->env.Seek(handle, 0), 0);
  EXPECT_NE(this->env.FileSize(handle, &size), 0);
  EXPECT_NE(this->env.LastFileSize(handle, &size), 0);
  EXPECT_NE(this->env.Read(handle, &byte, 1, &count), 0);
  EXPECT_NE(this->env.Write(handle, &byte, 1, &count), 0);
  EXPECT_NE(this->env.ReadRecordFields(handle, {1, 0, 1}, 1, &field, &count), 0);
  EXPECT_NE(this->env.Truncate(handle, 0), 0);
  EXPECT_NE(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/UserFile.dat"), "0123456789");
}

TYPED_TEST_P(EnvContract, CurrentDriveAndDirectoryAreTheOnesSetUp) {
  EXPECT_EQ(this->env.CurrentDrive(), 'C');
  std::string directory;
  ASSERT_TRUE(this->env.CurrentDirectory('C', &directory));
  EXPECT_EQ(directory, TypeParam::kKeepsSpelling ? "Vbbs" : "VBBS");
  ASSERT_TRUE(this->env.CurrentDirectory('c', &directory));
  EXPECT_EQ(directory, TypeParam::kKeepsSpelling ? "Vbbs" : "VBBS");
}

// One field of each record: all records asked for, fewer with 0 at the
// end of the file (a record only partly there is not given), none past it.
TYPED_TEST_P(EnvContract, FieldReadsGiveEachWholeRecordsFieldUpToTheEnd) {
  std::string records;
  for (char i = 0; i < 6; ++i) records += std::string{'r', static_cast<char>('a' + i), 'x', 'y'};
  this->world.WriteFile("Vbbs/Data/MAIL.DAT", records + "rg");  // and part of a seventh
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenReadOnly("C:\\VBBS\\DATA\\MAIL.DAT", &handle), 0);
  const platform::RecordField field{4, 1, 2};
  std::string fields(20, '\0');
  auto* into = reinterpret_cast<uint8_t*>(fields.data());
  size_t got = 99;
  ASSERT_EQ(this->env.Seek(handle, 4), 0);
  ASSERT_EQ(this->env.ReadRecordFields(handle, field, 3, into, &got), 0);
  EXPECT_EQ(fields.substr(0, 2 * got), "bxcxdx");
  ASSERT_EQ(this->env.Seek(handle, 12), 0);
  ASSERT_EQ(this->env.ReadRecordFields(handle, field, 10, into, &got), 0);
  EXPECT_EQ(fields.substr(0, 2 * got), "dxexfx");
  ASSERT_EQ(this->env.Seek(handle, 24), 0);
  ASSERT_EQ(this->env.ReadRecordFields(handle, field, 2, into, &got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(this->env.ReadRecordFields(handle, field, 0, into, &got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(this->env.Close(handle), 0);
}

// A find looks at the same records a field read gives: up to the file's
// last whole record, from the position.
TYPED_TEST_P(EnvContract, FindGivesTheRecordsWhoseFieldHoldsTheValueUpToTheEnd) {
  std::string records;
  for (char owner : std::string("abcbbd")) records += std::string{'r', owner, 'x', 'y'};
  this->world.WriteFile("Vbbs/Data/MAIL.DAT", records + "rb");  // and part of a seventh
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenReadOnly("C:\\VBBS\\DATA\\MAIL.DAT", &handle), 0);
  const platform::RecordField field{4, 1, 2};
  const uint8_t value[2] = {'b', 'x'};
  uint32_t matches[10] = {};
  size_t found = 99;
  size_t looked = 99;
  auto foundText = [&] {
    std::string text;
    for (size_t i = 0; i < found; ++i) text += std::to_string(matches[i]);
    return text;
  };
  ASSERT_EQ(this->env.Seek(handle, 4), 0);
  ASSERT_EQ(this->env.FindRecords(handle, field, value, 3, matches, &found, &looked), 0);
  EXPECT_EQ(looked, 3u);
  EXPECT_EQ(foundText(), "02");  // records 1 and 3
  ASSERT_EQ(this->env.Seek(handle, 0), 0);
  ASSERT_EQ(this->env.FindRecords(handle, field, value, 10, matches, &found, &looked), 0);
  EXPECT_EQ(looked, 6u);
  EXPECT_EQ(foundText(), "134");
  ASSERT_EQ(this->env.Seek(handle, 20), 0);
  ASSERT_EQ(this->env.FindRecords(handle, field, value, 2, matches, &found, &looked), 0);
  EXPECT_EQ(looked, 1u);
  EXPECT_EQ(found, 0u);
  ASSERT_EQ(this->env.FindRecords(handle, field, value, 0, matches, &found, &looked), 0);
  EXPECT_EQ(looked, 0u);
  ASSERT_EQ(this->env.Close(handle), 0);
}

// The vote files' way back: cut to a size or extended with zero bytes, only
// through a handle that may write.
TYPED_TEST_P(EnvContract, TruncateCutsBackAndExtendsWithZeroBytes) {
  this->world.WriteFile("VOTE3.DAT", "abcdefgh");
  platform::FileHandle handle = -1;
  ASSERT_EQ(this->env.OpenExisting("C:\\VOTE3.DAT", &handle), 0);
  ASSERT_EQ(this->env.Truncate(handle, 4), 0);
  EXPECT_EQ(this->SizeOf(handle), 4);
  ASSERT_EQ(this->env.Truncate(handle, 6), 0);
  ASSERT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("VOTE3.DAT"), std::string("abcd\0\0", 6));
  ASSERT_EQ(this->env.OpenReadOnly("C:\\VOTE3.DAT", &handle), 0);
  EXPECT_NE(this->env.Truncate(handle, 0), 0);
  EXPECT_EQ(this->env.Close(handle), 0);
  EXPECT_EQ(this->world.ReadFile("VOTE3.DAT"), std::string("abcd\0\0", 6));
}

// The name the journal records for a file: the files' own for what exists,
// the name as written for a new file in a folder that exists; a drive that
// is none has no names. (Whether a missing folder fails the lookup is the
// host's: the POSIX host looks each name up, the Windows host need not.)
TYPED_TEST_P(EnvContract, HostPathOfNamesWhatExistsAsTheFilesDo) {
  std::string hostPath;
  ASSERT_EQ(this->env.HostPathOf("C:\\VBBS\\DATA\\USERFILE.DAT", &hostPath), 0);
  EXPECT_EQ(hostPath, this->world.HostPathOf("Vbbs/Data/UserFile.dat"));
  ASSERT_EQ(this->env.HostPathOf("data\\NEW.DAT", &hostPath), 0);
  EXPECT_EQ(hostPath, this->world.HostPathOf("Vbbs/Data/NEW.DAT"));
  EXPECT_EQ(this->env.HostPathOf("Q:\\NEW.DAT", &hostPath), 3);
  EXPECT_EQ(this->world.ReadFile("Vbbs/Data/NEW.DAT"), std::nullopt);
}

// A probe foresees what the operation itself then does, path for path: the
// same DOS error number (0 for success), for an open, a create and a delete,
// on files, folders, read-only files, missing files and folders, paths
// through a file, letter case that differs, a drive that is none and a
// drive whose folder is missing. The probe is made first, and changes
// nothing; it gives a reason exactly when it foresees a failure.
TYPED_TEST_P(EnvContract, ProbeForeseesWhatTheOperationDoes) {
  this->world.WriteFile("Vbbs/Data/victim.dat", "x");
  const std::vector<std::string> paths = {
      "C:\\VBBS\\DATA\\USERFILE.DAT",
      "c:\\vbbs\\data\\userfile.dat",
      "DATA\\UserFile.dat",
      "C:\\VBBS\\DATA\\LOCKED.DAT",
      "C:\\VBBS\\DATA\\SUB.DAT",
      "C:\\VBBS\\DATA\\NONE.DAT",
      "C:\\VBBS\\NODIR\\NONE.DAT",
      "C:\\VBBS\\DATA\\USERFILE.DAT\\X",
      "C:\\VBBS\\DATA",
      "C:\\VBBS\\DATA\\VICTIM.DAT",
      "E:\\VBBS\\X.DAT",
      "D:\\X.DAT",
      "Z:\\",
  };
  for (platform::FileAccess access :
       {platform::FileAccess::kOpenReadWrite, platform::FileAccess::kCreate,
        platform::FileAccess::kDelete}) {
    for (const std::string& path : paths) {
      // Each operation on a fresh copy, as the one before may have changed it.
      this->world.WriteFile("Vbbs/Data/UserFile.dat", "0123456789");
      this->world.WriteFile("Vbbs/Data/victim.dat", "x");
      SCOPED_TRACE(path + " access " + std::to_string(static_cast<int>(access)));
      platform::PathProbe probe = this->env.Probe(path, access);
      EXPECT_EQ(probe.error == 0, probe.reason.empty()) << probe.reason;
      EXPECT_EQ(this->world.ReadFile("Vbbs/Data/UserFile.dat"), "0123456789");
      EXPECT_EQ(this->world.ReadFile("Vbbs/Data/victim.dat"), "x");
      int result = 0;
      platform::FileHandle handle = -1;
      if (access == platform::FileAccess::kOpenReadWrite) {
        result = this->env.OpenExisting(path, &handle);
      }
      if (access == platform::FileAccess::kCreate) result = this->env.Create(path, &handle);
      if (access == platform::FileAccess::kDelete) result = this->env.Delete(path);
      if (result == 0 && handle != -1) this->env.Close(handle);
      EXPECT_EQ(probe.error, result) << probe.reason;
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(
    EnvContract, RecordsAreReadAndWrittenInPlace, WritingPastTheEndExtendsTheFileWithZeroBytes,
    LastFileSizeIsTheSizeAsOpenedOrAsLastTaken, NegativePositionIsFarBeyondTheEnd,
    CreateTruncatesAndReplacesACaseInsensitiveMatch, DeleteRemovesTheMatchingFile,
    AttributeQueryTellsFilesFromDirectories, ReadOnlyAttributeRefusesOpenForWritingCreateAndDelete,
    FolderInPlaceOfAFileIsAccessDenied, MissingFileIsTwoAndMissingFolderThree,
    ADriveThatIsNoneHasNoFolders, ReadOnlyOpenReadsButCannotWrite, OpenNeverCreates,
    EachHandleHasItsOwnPosition, HandleCallsOnAClosedHandleFail,
    CurrentDriveAndDirectoryAreTheOnesSetUp, FieldReadsGiveEachWholeRecordsFieldUpToTheEnd,
    TruncateCutsBackAndExtendsWithZeroBytes, HostPathOfNamesWhatExistsAsTheFilesDo,
    ProbeForeseesWhatTheOperationDoes, OverwriteWritesOverTheBytesTheFileHolds,
    FindGivesTheRecordsWhoseFieldHoldsTheValueUpToTheEnd);

}  // namespace testsupport
