#include "platform/posix/file_mappings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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
  // Made an eighth longer than asked for, in whole MiB.
  EXPECT_EQ(mappings.MappedBytes(), uint64_t{1} << 20);
}

TEST_F(FileMappingsTest, LongerOrOtherFileIsMappedAnew) {
  FileIdentity identity;
  int fd = Make("EMAIL.DAT", 100, 'e', &identity);
  ASSERT_NE(mappings.Covering(Path("EMAIL.DAT"), identity, fd, 100), nullptr);
  // The file has grown past what the mapping reaches.
  const uint8_t* longer = mappings.Covering(Path("EMAIL.DAT"), identity, fd, 3 << 20);
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(mappings.MappingsMade(), 2);
  EXPECT_EQ(mappings.MappedBytes(), uint64_t{4} << 20);  // 3 MiB and an eighth, in MiB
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

TEST_F(FileMappingsTest, OnlyTheLatestFewFilesStayMapped) {
  for (int i = 0; i < 66; ++i) {
    FileIdentity identity;
    std::string name = "F" + std::to_string(i) + ".DAT";
    int fd = Make(name, 10, 'f', &identity);
    EXPECT_NE(mappings.Covering(Path(name), identity, fd, 10), nullptr);
    close(fd);
  }
  EXPECT_EQ(mappings.MappingCount(), 64u);
  EXPECT_EQ(mappings.MappedBytes(), uint64_t{64} << 20);
}

}  // namespace
}  // namespace platform
