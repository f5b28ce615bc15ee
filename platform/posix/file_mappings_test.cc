#include "platform/posix/file_mappings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace platform {
namespace {

class FileMappingsTest : public ::testing::Test {
 protected:
  // Writes a file of size bytes of letter at name; its descriptor, open for
  // reading, and identity.
  int Make(const std::string& name, size_t size, char letter, FileIdentity* identity) {
    std::string path = Path(name);
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string bytes(size, letter);
    EXPECT_EQ(write(out, bytes.data(), size), static_cast<ssize_t>(size));
    close(out);
    int fd = open(path.c_str(), O_RDONLY);
    struct stat info = {};
    EXPECT_EQ(fstat(fd, &info), 0);
    *identity = {info.st_dev, info.st_ino};
    return fd;
  }
  std::string Path(const std::string& name) const { return (dir.path / name).string(); }

  testsupport::TempDir dir;
  FileMappings mappings;
};

TEST_F(FileMappingsTest, OneMappingPerPathUsedAgainWhileItCoversTheFile) {
  FileIdentity identity;
  int fd = Make("EMAIL.DAT", 5000, 'e', &identity);
  const uint8_t* first = mappings.Covering(Path("EMAIL.DAT"), identity, fd, 5000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[4999], 'e');
  close(fd);  // the mapping outlives the descriptor
  EXPECT_EQ(mappings.Covering(Path("EMAIL.DAT"), identity, -1, 5000), first);
  EXPECT_EQ(mappings.MappingsMade(), 1);
  // Made an eighth longer than asked for, in whole steps of 64 KiB.
  EXPECT_EQ(mappings.MappedBytes(), uint64_t{64} << 10);
}

TEST_F(FileMappingsTest, LongerOrOtherFileIsMappedAnew) {
  FileIdentity identity;
  int fd = Make("EMAIL.DAT", 100, 'e', &identity);
  ASSERT_NE(mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100), nullptr);
  // The file has grown past what the mapping reaches.
  const uint8_t* longer = mappings.Covering(Path("EMAIL.DAT"), identity, fd, 3 << 20);
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(mappings.MappingsMade(), 2);
  EXPECT_EQ(mappings.MappedBytes(), (uint64_t{3} << 20) + (uint64_t{384} << 10));  // and an eighth
  close(fd);
  // Another file renamed over it.
  FileIdentity other;
  fd = Make("NEW.DAT", 100, 'n', &other);
  ASSERT_EQ(rename(Path("NEW.DAT").c_str(), Path("EMAIL.DAT").c_str()), 0);
  const uint8_t* renewed = mappings.Covering(Path("EMAIL.DAT"), other, fd, 100);
  close(fd);
  ASSERT_NE(renewed, nullptr);
  EXPECT_EQ(renewed[0], 'n');
  EXPECT_EQ(mappings.MappingsMade(), 3);
  EXPECT_EQ(mappings.MappingCount(), 1u);
}

TEST_F(FileMappingsTest, FileThatCannotBeMappedGivesNone) {
  // A file system without mappings (and a file that qemu-user does not
  // stand in for with one of its own).
  int fd = open("/proc/version", O_RDONLY);
  ASSERT_GE(fd, 0);
  FileIdentity identity{1, 2};
  EXPECT_EQ(mappings.Covering("/proc/version", identity, fd, 10), nullptr);
  EXPECT_EQ(mappings.Covering("/proc/version", identity, fd, 10), nullptr);
  close(fd);
  EXPECT_EQ(mappings.MappingsMade(), 0);
  EXPECT_EQ(mappings.MappedBytes(), 0u);
}

TEST_F(FileMappingsTest, OfFilesReadOnceEachOnlyTheLatestFewStayMapped) {
  for (int i = 0; i < 66; ++i) {
    FileIdentity identity;
    std::string name = "F" + std::to_string(i) + ".DAT";
    int fd = Make(name, 10, 'f', &identity);
    EXPECT_NE(mappings.Covering(Path(name), identity, fd, 10), nullptr);
    close(fd);
  }
  EXPECT_EQ(mappings.MappingCount(), 64u);
  EXPECT_EQ(mappings.Room(), 64u);
  EXPECT_EQ(mappings.MappedBytes(), uint64_t{64} << 16);
}

// A file the host maps for reading only (here: a descriptor open only for
// reading) gives no mapping to write through, and keeps the one to read.
TEST_F(FileMappingsTest, FileMappedOnlyForReadingStillServesTheReads) {
  FileIdentity identity;
  int fd = Make("EMAIL.DAT", 100, 'e', &identity);  // open for reading
  EXPECT_EQ(mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100, true), nullptr);
  const uint8_t* base = mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base[99], 'e');
  EXPECT_EQ(mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100, true), nullptr);
  EXPECT_EQ(mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100), base);
  EXPECT_EQ(mappings.MappingsMade(), 1);
  close(fd);
}

// A purge reads the two message files and, with the journal, a vote file
// per topic, for every user in turn: with more topics than the table's
// first room, the files dropped in the first round are mapped once more,
// the room grows, and from then on no file is mapped again.
TEST_F(FileMappingsTest, FilesReadInTurnAgainAndAgainAllStayMapped) {
  constexpr int kFiles = 100;
  std::vector<int> fds;
  std::vector<FileIdentity> identities(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    fds.push_back(Make("VOTE" + std::to_string(i) + ".DAT", 40, 'v', &identities[i]));
  }
  std::vector<int> made;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < kFiles; ++i) {
      const uint8_t* base =
          mappings.Covering(Path("VOTE" + std::to_string(i) + ".DAT"), identities[i], fds[i], 40);
      ASSERT_NE(base, nullptr);
      EXPECT_EQ(base[39], 'v');
    }
    made.push_back(mappings.MappingsMade());
  }
  for (int fd : fds) close(fd);
  EXPECT_EQ(made[0], kFiles);
  EXPECT_EQ(made[1], kFiles + (kFiles - 64));  // those the first round dropped
  EXPECT_EQ(made[2], made[1]);
  EXPECT_EQ(made[3], made[1]);
  EXPECT_EQ(mappings.MappingCount(), size_t{kFiles});
  EXPECT_EQ(mappings.Room(), 128u);
}

// A mapping asked for writing is made from a descriptor open for writing;
// what is stored through it is the file's, at once, for every reader, and
// the file keeps its length.
TEST_F(FileMappingsTest, WritableMappingIsMadeAnewOverAReadOnlyOne) {
  FileIdentity identity;
  int fd = Make("EMAIL.DAT", 100, 'e', &identity);
  ASSERT_NE(mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100), nullptr);
  close(fd);
  fd = open(Path("EMAIL.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  uint8_t* base = mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100, true);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(mappings.MappingsMade(), 2);
  base[7] = 'W';
  char byte = 0;
  ASSERT_EQ(pread(fd, &byte, 1, 7), 1);
  EXPECT_EQ(byte, 'W');
  // Read-only use of the writable one needs no new mapping.
  EXPECT_EQ(mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100), base);
  EXPECT_EQ(mappings.MappingsMade(), 2);
  close(fd);
  struct stat info = {};
  ASSERT_EQ(stat(Path("EMAIL.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 100);
}

}  // namespace
}  // namespace platform
