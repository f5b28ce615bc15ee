// The host's file services on POSIX, where they go beyond what every Env
// does (testsupport/env_contract.h, instantiated at the end): links,
// devices, pipes, descriptors, the remembered size, field reads from a
// mapping and the probe's words.
#include "platform/posix/host_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/guarded_copy_testing.h"
#include "platform/read_only_env.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/env_contract.h"
#include "testsupport/fault_env.h"

namespace platform {
namespace {

using testsupport::DriveSandbox;

// C: is the sandbox's c/, the host's current directory is c/Vbbs.
class PosixEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.MakeDirectory("c/Vbbs/Data");
    box.MakeDirectory("c/Vbbs/Data/Sub.dat");
    box.WriteFile("c/Vbbs/Data/UserFile.dat", "0123456789");
    box.WriteFile("c/Vbbs/Data/locked.dat", "read only");
    ASSERT_EQ(chmod(box.Host("c/Vbbs/Data/locked.dat").c_str(), 0444), 0);
    box.MapDrive('C', box.Host("c"));
    box.Enter(box.Host("c/Vbbs"));
  }
  std::string Read(FileHandle handle, size_t count, int expectedResult = 0) {
    std::string bytes(count, '\0');
    size_t got = 99;
    EXPECT_EQ(env.Read(handle, bytes.data(), count, &got), expectedResult);
    bytes.resize(got);
    return bytes;
  }
  void Write(FileHandle handle, const std::string& bytes) {
    size_t written = 0;
    EXPECT_EQ(env.Write(handle, bytes.data(), bytes.size(), &written), 0);
    EXPECT_EQ(written, bytes.size());
  }
  DriveSandbox box;
  PosixEnv env;
};

// The size as the open found it, until FileSize takes it again; what
// another process does in between shows only then.
// (A name spelt as the host spells it: the open's own status is read.)
TEST_F(PosixEnvTest, LastFileSizeIsTheOneTheOpenOrTheLatestFileSizeFound) {
  box.MakeDirectory("c/Vbbs/VOTES");
  box.WriteFile("c/Vbbs/VOTES/VOTE2.DAT", "0123456789");
  FileHandle handle = -1;
  ASSERT_EQ(env.OpenExisting("VOTES\\VOTE2.DAT", &handle), 0);
  box.WriteFile("c/Vbbs/VOTES/VOTE2.DAT", "0123456789abcd");  // grown by the BBS
  int32_t size = 0;
  ASSERT_EQ(env.LastFileSize(handle, &size), 0);
  EXPECT_EQ(size, 10);
  ASSERT_EQ(env.FileSize(handle, &size), 0);
  EXPECT_EQ(size, 14);
  box.WriteFile("c/Vbbs/VOTES/VOTE2.DAT", "01");
  ASSERT_EQ(env.LastFileSize(handle, &size), 0);
  EXPECT_EQ(size, 14);
  ASSERT_EQ(env.Close(handle), 0);
  // A device keeps no size to remember: it is asked each time.
  std::filesystem::create_symlink("/dev/zero", box.Host("c/Vbbs/Data/VOTE1.DAT"));
  ASSERT_EQ(env.OpenExisting("DATA\\VOTE1.DAT", &handle), 0);
  ASSERT_EQ(env.LastFileSize(handle, &size), 0);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(env.Close(handle), 0);
}

// The Envs over the host's forward the size as remembered, not a fresh one:
// a record file's size as opened is the same through a wrapper, a
// read-only run's Env and a test's faults.
TEST_F(PosixEnvTest, EnvsOverTheHostsGiveTheSizeItRemembers) {
  box.MakeDirectory("c/Vbbs/VOTES");  // spelt as the host spells it
  EnvWrapper wrapper(env);
  ReadOnlyEnv readOnly(env);
  testsupport::FaultEnv faults(env);
  for (Env* over : std::vector<Env*>{&wrapper, &readOnly, &faults}) {
    box.WriteFile("c/Vbbs/VOTES/VOTE2.DAT", "0123456789");
    FileHandle handle = -1;
    ASSERT_EQ(over->OpenExisting("VOTES\\VOTE2.DAT", &handle), 0);
    box.WriteFile("c/Vbbs/VOTES/VOTE2.DAT", "0123456789abcd");  // grown by the BBS
    int32_t size = 0;
    ASSERT_EQ(over->LastFileSize(handle, &size), 0);
    EXPECT_EQ(size, 10);
    ASSERT_EQ(over->Close(handle), 0);
  }
  EXPECT_EQ(faults.TraceText(),
            "open VOTES\\VOTE2.DAT -> 0\n"
            "size VOTES\\VOTE2.DAT -> 0\n"
            "close VOTES\\VOTE2.DAT -> 0\n");
}

// The host path an open worked out for a DOS path is used again only while
// the drives are as they were: a drive mapped elsewhere, or a file of
// another spelling where the name was, is found at the next open.
TEST_F(PosixEnvTest, OpenFollowsTheDrivesAsTheyAreNow) {
  box.MakeDirectory("other/Vbbs/Data");
  box.WriteFile("other/Vbbs/Data/UserFile.dat", "other file");
  for (int round = 0; round < 2; ++round) {
    box.MapDrive('C', box.Host(round == 0 ? "c" : "other"));
    FileHandle handle = -1;
    ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle), 0);
    EXPECT_EQ(Read(handle, 20), round == 0 ? "0123456789" : "other file");
    ASSERT_EQ(env.Close(handle), 0);
    ASSERT_EQ(env.OpenExisting("C:\\Vbbs\\Data\\UserFile.dat", &handle), 0);  // spelt as the host
    EXPECT_EQ(Read(handle, 20), round == 0 ? "0123456789" : "other file");
    ASSERT_EQ(env.Close(handle), 0);
  }
  ASSERT_EQ(rename(box.Host("other/Vbbs/Data/UserFile.dat").c_str(),
                   box.Host("other/Vbbs/Data/USERFILE.DAT").c_str()),
            0);
  FileHandle handle = -1;
  ASSERT_EQ(env.OpenExisting("C:\\Vbbs\\Data\\UserFile.dat", &handle), 0);
  EXPECT_EQ(Read(handle, 20), "other file");
  ASSERT_EQ(env.Close(handle), 0);
}

TEST_F(PosixEnvTest, DanglingLinkIsAMissingFile) {
  ASSERT_EQ(symlink("gone.dat", box.Host("c/Vbbs/Data/EMAIL.DAT").c_str()), 0);
  FileHandle handle = -1;
  bool isDirectory = false;
  EXPECT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\EMAIL.DAT", &handle), 2);
  EXPECT_EQ(env.QueryAttributes("C:\\VBBS\\DATA\\EMAIL.DAT", &isDirectory), 2);
}

TEST_F(PosixEnvTest, LogLinkedToAFullDeviceGivesDiskFull) {
  ASSERT_EQ(symlink("/dev/full", box.Host("c/Vbbs/Data/SIFTER.LOG").c_str()), 0);
  FileHandle handle = -1;
  ASSERT_EQ(env.Create("C:\\VBBS\\DATA\\SIFTER.LOG", &handle), 0);
  size_t written = 99;
  EXPECT_EQ(env.Write(handle, "line\r\n", 6, &written), 101);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(env.Close(handle), 0);
}

// The Env keeps every position itself and reads and writes at it (pread,
// pwrite); a file the host can't position (a pipe) is read and written in
// sequence while a seek on it is refused as the host's own seek would
// refuse it.
TEST_F(PosixEnvTest, APipeIsReadAndWrittenInSequenceAndRefusesSeeks) {
  ASSERT_EQ(mkfifo(box.Host("c/Vbbs/Data/PIPE.DAT").c_str(), 0644), 0);
  FileHandle pipe = -1;
  ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\PIPE.DAT", &pipe), 0);
  EXPECT_EQ(env.Seek(pipe, 0), 162);
  Write(pipe, "abc");
  Write(pipe, "de");
  EXPECT_EQ(Read(pipe, 5), "abcde");
  EXPECT_EQ(env.Close(pipe), 0);
}

// The position is the Env's own, not the host's: a byte written at a
// negative one shows where it was (a sparse file of almost 4 GiB).
TEST_F(PosixEnvTest, AByteWrittenAtANegativePositionLandsNear4GiB) {
  FileHandle handle = -1;
  ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle), 0);
  ASSERT_EQ(env.Seek(handle, -1048), 0);
  Write(handle, "x");
  struct stat info = {};
  ASSERT_EQ(fstat(handle, &info), 0);
  EXPECT_EQ(info.st_size, off_t{4294967296LL - 1048 + 1});
  ASSERT_EQ(env.Close(handle), 0);
}

// Reading through a handle opened for reading only touches not even the
// file's time of change.
TEST_F(PosixEnvTest, ReadOnlyOpenLeavesTheModificationTime) {
  struct stat before = {};
  ASSERT_EQ(stat(box.Host("c/Vbbs/Data/UserFile.dat").c_str(), &before), 0);
  FileHandle handle = -1;
  ASSERT_EQ(env.OpenReadOnly("data\\userfile.dat", &handle), 0);
  EXPECT_EQ(Read(handle, 10), "0123456789");
  size_t written = 99;
  EXPECT_NE(env.Write(handle, "xx", 2, &written), 0);
  ASSERT_EQ(env.Close(handle), 0);
  struct stat after = {};
  ASSERT_EQ(stat(box.Host("c/Vbbs/Data/UserFile.dat").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(PosixEnvTest, LinksAreFollowed) {
  // The attribute is the linked file's: a link to a read-only file is refused.
  ASSERT_EQ(symlink("locked.dat", box.Host("c/Vbbs/Data/ALIAS.DAT").c_str()), 0);
  FileHandle handle = -1;
  EXPECT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\ALIAS.DAT", &handle), 5);
  ASSERT_EQ(symlink("UserFile.dat", box.Host("c/Vbbs/Data/USERS.DAT").c_str()), 0);
  ASSERT_EQ(env.OpenExisting("C:\\VBBS\\DATA\\USERS.DAT", &handle), 0);
  EXPECT_EQ(Read(handle, 4), "0123");
  EXPECT_EQ(env.Close(handle), 0);
}

TEST_F(PosixEnvTest, NoMoreDescriptorsIsTooManyOpenFiles) {
  rlimit saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest + 2);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<FileHandle> handles;
  int result = 0;
  for (int i = 0; i < 8 && result == 0; ++i) {
    FileHandle handle = -1;
    result = env.OpenExisting("C:\\VBBS\\DATA\\USERFILE.DAT", &handle);
    if (result == 0) handles.push_back(handle);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  for (FileHandle handle : handles) env.Close(handle);
  EXPECT_EQ(result, 4);
}

TEST_F(PosixEnvTest, CurrentDriveAndDirectoryFollowTheHost) {
  EXPECT_EQ(env.CurrentDrive(), 'C');
  std::string directory;
  ASSERT_TRUE(env.CurrentDirectory('C', &directory));
  EXPECT_EQ(directory, "Vbbs");
  box.Enter(box.Host("c/Vbbs/Data/Sub.dat"));
  ASSERT_TRUE(env.CurrentDirectory('C', &directory));
  EXPECT_EQ(directory, "Vbbs\\Data\\Sub.dat");
  EXPECT_FALSE(env.CurrentDirectory('Q', &directory));
  box.UnmapDrive('C');
  EXPECT_EQ(env.CurrentDrive(), 'Z');
}

// --- Field reads: the owners of mail records, from a mapping of the file ----

// C: is the sandbox's c/, holding MAIL.DAT: records of kSize bytes whose
// 4-byte field at offset 4 holds the record's index + 1, little-endian.
class PosixFieldReadTest : public ::testing::Test {
 protected:
  static constexpr size_t kSize = 512;  // a page holds whole records

  void SetUp() override {
    box.MakeDirectory("c");
    box.MapDrive('C', box.Host("c"));
    box.WriteFile("c/MAIL.DAT", Records(0, 64));
  }
  static std::string Records(uint32_t first, uint32_t count, uint32_t add = 1) {
    std::string bytes;
    for (uint32_t i = first; i < first + count; ++i) {
      std::string record(kSize, 'r');
      for (int b = 0; b < 4; ++b) record[4 + b] = static_cast<char>((i + add) >> (8 * b));
      bytes += record;
    }
    return bytes;
  }
  // Opens C:\MAIL.DAT, runs afterOpen, reads the fields of count records
  // from record first, and closes it; the result, with *owners the fields
  // given.
  int ReadOwners(uint32_t first, size_t count, std::vector<uint32_t>* owners,
                 const std::function<void()>& afterOpen = nullptr) {
    FileHandle handle = -1;
    EXPECT_EQ(env.OpenExisting("C:\\MAIL.DAT", &handle), 0);
    if (afterOpen) afterOpen();
    EXPECT_EQ(env.Seek(handle, static_cast<int32_t>(first * kSize)), 0);
    std::vector<uint8_t> fields(4 * count);
    size_t records = 99;
    int result = env.ReadRecordFields(handle, {kSize, 4, 4}, count, fields.data(), &records);
    EXPECT_EQ(env.Close(handle), 0);
    owners->clear();
    for (size_t i = 0; i < records; ++i) {
      owners->push_back(fields[4 * i] | fields[4 * i + 1] << 8 | fields[4 * i + 2] << 16 |
                        uint32_t{fields[4 * i + 3]} << 24);
    }
    return result;
  }
  static std::vector<uint32_t> Owners(uint32_t from, uint32_t to) {
    std::vector<uint32_t> owners;
    for (uint32_t n = from; n <= to; ++n) owners.push_back(n);
    return owners;
  }
  void Truncate(off_t length) { ASSERT_EQ(truncate(box.Host("c/MAIL.DAT").c_str(), length), 0); }

  DriveSandbox box;
  PosixEnv env;
  std::vector<uint32_t> owners;
};

TEST_F(PosixFieldReadTest, FieldsComeFromOneMappingKeptFromOneOpenToTheNext) {
  EXPECT_EQ(ReadOwners(0, 64, &owners), 0);
  EXPECT_EQ(owners, Owners(1, 64));
  // Another process changes a record: the next scan sees it.
  int fd = open(box.Host("c/MAIL.DAT").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string record = Records(9, 1, 991);
  ASSERT_EQ(pwrite(fd, record.data(), kSize, 9 * kSize), static_cast<ssize_t>(kSize));
  close(fd);
  EXPECT_EQ(ReadOwners(8, 3, &owners), 0);
  EXPECT_EQ(owners, (std::vector<uint32_t>{9, 1000, 11}));
  EXPECT_EQ(env.mappings().MappingsMade(), 1);
  EXPECT_EQ(env.mappings().MappingCount(), 1u);
}

TEST_F(PosixFieldReadTest, GrownFileIsMappedFurtherAndAFileRenamedOverAnew) {
  // Records added after the open (after the size was taken) are read whole.
  auto addTwo = [&] {
    int fd = open(box.Host("c/MAIL.DAT").c_str(), O_WRONLY | O_APPEND);
    std::string more = Records(64, 2);
    EXPECT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    close(fd);
  };
  EXPECT_EQ(ReadOwners(0, 70, &owners, addTwo), 0);
  EXPECT_EQ(owners, Owners(1, 66));
  std::string grown = Records(0, 3000);  // 1.5 MiB: past the first mapping
  box.WriteFile("c/MAIL.DAT", grown);
  EXPECT_EQ(ReadOwners(0, 3000, &owners), 0);
  EXPECT_EQ(owners, Owners(1, 3000));
  EXPECT_EQ(env.mappings().MappingsMade(), 2);
  box.WriteFile("c/NEW.DAT", Records(0, 5, 100));
  ASSERT_EQ(rename(box.Host("c/NEW.DAT").c_str(), box.Host("c/MAIL.DAT").c_str()), 0);
  EXPECT_EQ(ReadOwners(0, 5, &owners), 0);
  EXPECT_EQ(owners, Owners(100, 104));
  EXPECT_EQ(env.mappings().MappingsMade(), 3);
  EXPECT_EQ(env.mappings().MappingCount(), 1u);
}

// The file shortened after it was mapped and opened, under the read: the
// fields end where reading the records whole would end, with no signal.
TEST_F(PosixFieldReadTest, FileShortenedUnderTheReadEndsTheFieldsWhereTheRecordsEnd) {
  EXPECT_EQ(ReadOwners(0, 64, &owners), 0);
  size_t faults = GuardedCopyFaultsForTesting();
  EXPECT_EQ(ReadOwners(0, 64, &owners, [&] { Truncate(16 * kSize); }), 0);  // at a page's end
  EXPECT_EQ(owners, Owners(1, 16));
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  EXPECT_EQ(ReadOwners(20, 4, &owners, [&] { Truncate(16 * kSize); }), 0);
  EXPECT_TRUE(owners.empty());
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  EXPECT_EQ(ReadOwners(0, 64, &owners, [&] { Truncate(0); }), 0);
  EXPECT_TRUE(owners.empty());
  EXPECT_EQ(GuardedCopyFaultsForTesting(), faults + 3);
  // Shortened before the open: the size taken there bounds the mapped part.
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  Truncate(16 * kSize + 100);
  EXPECT_EQ(ReadOwners(0, 64, &owners), 0);
  EXPECT_EQ(owners, Owners(1, 16));
  EXPECT_EQ(GuardedCopyFaultsForTesting(), faults + 3);
  // Under the read, within a page: the records past the end may come, with
  // bytes of zero.
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  EXPECT_EQ(ReadOwners(0, 64, &owners, [&] { Truncate(16 * kSize + 100); }), 0);
  ASSERT_GE(owners.size(), 17u);
  ASSERT_LT(owners.size(), 64u);
  EXPECT_EQ(std::vector<uint32_t>(owners.begin(), owners.begin() + 17), Owners(1, 17));
  for (size_t i = 17; i < owners.size(); ++i) EXPECT_EQ(owners[i], 0u) << i;
  EXPECT_EQ(env.mappings().MappingsMade(), 1);
}

// --- Overwrite: a record written back over itself, never past the end -----

class PosixOverwriteTest : public PosixFieldReadTest {
 protected:
  // Opens C:\MAIL.DAT, runs afterOpen, overwrites record index with a
  // record of owner 7777, and closes it; the result, with *held.
  int OverwriteRecord(uint32_t index, bool* held,
                      const std::function<void()>& afterOpen = nullptr) {
    FileHandle handle = -1;
    EXPECT_EQ(env.OpenExisting("C:\\MAIL.DAT", &handle), 0);
    if (afterOpen) afterOpen();
    EXPECT_EQ(env.Seek(handle, static_cast<int32_t>(index * kSize)), 0);
    std::string record = Records(index, 1, 7777 - index);
    size_t written = 99;
    int result = env.Overwrite(handle, record.data(), kSize, &written, held);
    EXPECT_EQ(written, *held ? kSize : 0u);
    EXPECT_EQ(env.Close(handle), 0);
    return result;
  }
  std::string File() { return box.ReadFile("c/MAIL.DAT").value_or(""); }
};

TEST_F(PosixOverwriteTest, RecordIsStoredThroughTheMappingTheFieldReadsKeep) {
  EXPECT_EQ(ReadOwners(0, 64, &owners), 0);
  bool held = false;
  EXPECT_EQ(OverwriteRecord(9, &held), 0);
  EXPECT_TRUE(held);
  EXPECT_EQ(OverwriteRecord(63, &held), 0);
  std::string expected = Records(0, 64);
  expected.replace(9 * kSize, kSize, Records(9, 1, 7777 - 9));
  expected.replace(63 * kSize, kSize, Records(63, 1, 7777 - 63));
  EXPECT_EQ(File(), expected);
  EXPECT_EQ(ReadOwners(8, 3, &owners), 0);
  EXPECT_EQ(owners, (std::vector<uint32_t>{9, 7777, 11}));
  // One mapping, made writable by the first scan's open for writing.
  EXPECT_EQ(env.mappings().MappingsMade(), 1);
}

// Another process cuts the file short between the record's read and its
// write: the write finds the record gone and the file keeps the length the
// cut gave it, wherever the end now lies.
TEST_F(PosixOverwriteTest, RecordCutOffTheFileIsNotWrittenBackPastTheEnd) {
  bool held = true;
  // The record's page wholly beyond the new end.
  EXPECT_EQ(OverwriteRecord(40, &held, [&] { Truncate(16 * kSize); }), 0);
  EXPECT_FALSE(held);
  EXPECT_EQ(File(), Records(0, 16));
  // In the page where the file now ends: what lies beyond the end is dropped.
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  EXPECT_EQ(OverwriteRecord(17, &held, [&] { Truncate(16 * kSize + 100); }), 0);
  EXPECT_EQ(File(), Records(0, 17).substr(0, 16 * kSize + 100));
  // The end cuts through the record.
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  EXPECT_EQ(OverwriteRecord(16, &held, [&] { Truncate(16 * kSize + 100); }), 0);
  EXPECT_EQ(File().size(), 16 * kSize + 100);
  EXPECT_EQ(File().substr(0, 16 * kSize), Records(0, 16));
  // Cut to nothing.
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  EXPECT_EQ(OverwriteRecord(0, &held, [&] { Truncate(0); }), 0);
  EXPECT_FALSE(held);
  EXPECT_EQ(File(), "");
}

// A record past the size the open found (the file grew since) has no
// mapping to go through: the size is asked, and the write made when the
// file holds the record, not when another process has cut it off again.
TEST_F(PosixOverwriteTest, RecordPastTheSizeAsOpenedIsWrittenOnlyWhereTheFileHoldsIt) {
  auto grow = [&] { box.WriteFile("c/MAIL.DAT", Records(0, 66)); };
  bool held = false;
  EXPECT_EQ(OverwriteRecord(65, &held, grow), 0);
  EXPECT_TRUE(held);
  EXPECT_EQ(File(), Records(0, 65) + Records(65, 1, 7777 - 65));
  EXPECT_EQ(OverwriteRecord(65, &held,
                            [&] {
                              grow();
                              Truncate(10 * kSize);
                            }),
            0);
  EXPECT_FALSE(held);
  EXPECT_EQ(File(), Records(0, 10));
}

// A find looks in the mapping that the field reads keep, and ends, as they
// do, where the records end when the file is shortened under it: no signal,
// and no record past the end taken for a match.
TEST_F(PosixFieldReadTest, FindLooksInTheMappingAndEndsWhereTheRecordsEnd) {
  auto find = [&](uint32_t owner, const std::function<void()>& afterOpen, size_t* looked) {
    FileHandle handle = -1;
    EXPECT_EQ(env.OpenExisting("C:\\MAIL.DAT", &handle), 0);
    if (afterOpen) afterOpen();
    EXPECT_EQ(env.Seek(handle, static_cast<int32_t>(2 * kSize)), 0);
    const uint8_t value[4] = {static_cast<uint8_t>(owner), static_cast<uint8_t>(owner >> 8), 0, 0};
    std::vector<uint32_t> matches(64);
    size_t found = 99;
    EXPECT_EQ(env.FindRecords(handle, {kSize, 4, 4}, value, 62, matches.data(), &found, looked), 0);
    EXPECT_EQ(env.Close(handle), 0);
    matches.resize(found);
    return matches;
  };
  size_t looked = 0;
  EXPECT_EQ(find(40, nullptr, &looked), std::vector<uint32_t>{37});  // record 39, from record 2
  EXPECT_EQ(looked, 62u);
  EXPECT_EQ(env.mappings().MappingsMade(), 1);
  size_t faults = GuardedCopyFaultsForTesting();
  EXPECT_TRUE(find(
                  40, [&] { Truncate(16 * kSize); }, &looked)
                  .empty());
  EXPECT_EQ(looked, 14u);
  EXPECT_EQ(GuardedCopyFaultsForTesting(), faults + 1);
  // Records past the end within the last page are bytes of zero: no owner's.
  box.WriteFile("c/MAIL.DAT", Records(0, 64));
  EXPECT_EQ(find(
                16, [&] { Truncate(16 * kSize + 100); }, &looked),
            std::vector<uint32_t>{13});
  EXPECT_GE(looked, 14u);
}

TEST_F(PosixFieldReadTest, FileWithoutMappingsIsReadWhole) {
  // procfs has no mappings (/proc/version is one that qemu-user does not
  // stand in for with a file of its own).
  box.MapDrive('P', "/proc");
  FileHandle handle = -1;
  ASSERT_EQ(env.OpenReadOnly("P:\\VERSION", &handle), 0);
  uint8_t fields[3] = {};
  size_t records = 0;
  EXPECT_EQ(env.ReadRecordFields(handle, {2, 1, 1}, 3, fields, &records), 0);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(records, 3u);
  std::string version(6, '\0');  // "Linux "
  std::ifstream("/proc/version").read(version.data(), 6);
  EXPECT_EQ(std::string(fields, fields + 3), (std::string{version[1], version[3], version[5]}));
  EXPECT_EQ(env.mappings().MappingsMade(), 0);
}

// The host path of a DOS path is looked up name by name, as an open's:
// a folder that is missing fails it.
TEST_F(PosixEnvTest, HostPathOfLooksUpEveryFolder) {
  std::string hostPath;
  ASSERT_EQ(env.HostPathOf("c:\\vbbs\\data\\NEW.DAT", &hostPath), 0);
  EXPECT_EQ(hostPath, box.Host("c/Vbbs/Data/NEW.DAT"));
  EXPECT_EQ(env.HostPathOf("C:\\VBBS\\NODIR\\NEW.DAT", &hostPath), 3);
  EXPECT_EQ(env.HostPathOf("C:\\VBBS\\DATA\\USERFILE.DAT\\X", &hostPath), 3);
}

// What the probe tells the sysop: the host path as far as the DOS path
// resolves, and why it fails in the host's terms.
TEST_F(PosixEnvTest, ProbeNamesTheHostPathAndTheReason) {
  box.MapDrive('D', box.Host("gone"));
  struct Case {
    std::string path;
    std::string hostPath;  // below the sandbox's root
    std::string reason;
  };
  for (const Case& c : std::vector<Case>{
           {"C:\\VBBS\\DATA\\NONE.DAT", "c/Vbbs/Data/NONE.DAT",
            "there is no such file in " + box.Host("c/Vbbs/Data")},
           {"C:\\VBBS\\DTA\\NONE.DAT", "c/Vbbs/DTA/NONE.DAT",
            "the folder " + box.Host("c/Vbbs/DTA") + " does not exist"},
           {"C:\\VBBS\\DATA\\USERFILE.DAT\\X", "c/Vbbs/Data/UserFile.dat/X",
            box.Host("c/Vbbs/Data/UserFile.dat") + " is not a folder"},
           {"C:\\VBBS\\DATA\\LOCKED.DAT", "c/Vbbs/Data/locked.dat",
            "the file has no write permission bit, which is the DOS read-only attribute"},
           {"D:\\VBBS\\X.DAT", "gone/VBBS/X.DAT",
            "the folder of drive D:, " + box.Host("gone") + " (SIFTER_DRIVE_D), does not exist"},
       }) {
    PathProbe probe = env.Probe(c.path, FileAccess::kOpenReadWrite);
    EXPECT_EQ(probe.hostPath, box.Host(c.hostPath)) << c.path;
    EXPECT_EQ(probe.reason, c.reason) << c.path;
  }
  PathProbe unmapped = env.Probe("E:\\VBBS\\X.DAT", FileAccess::kCreate);
  EXPECT_EQ(unmapped.error, 3);
  EXPECT_EQ(unmapped.hostPath, "");
  EXPECT_EQ(unmapped.reason,
            "drive E: is not mapped to a host folder; set SIFTER_DRIVE_E to the folder that is "
            "drive E:, e.g. SIFTER_DRIVE_E=/srv/dosbox/e");
}

}  // namespace
}  // namespace platform

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(PosixEnvContract, EnvContract, HostWorld<platform::PosixEnv>);
}  // namespace testsupport
