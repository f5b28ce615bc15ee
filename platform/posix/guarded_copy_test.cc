#include "platform/posix/guarded_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/crash_restore.h"
#include "platform/posix/guarded_copy_testing.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace platform {
namespace {

TEST(GuardedCopyTest, CopiesTheFieldOfEveryRecord) {
  std::string records;
  for (int i = 0; i < 9; ++i) records += "r" + std::to_string(i) + "abcdefgh";  // 10 bytes
  for (size_t size : {4u, 3u}) {
    std::vector<uint8_t> fields(9 * size);
    size_t copied = CopyRecordFieldsGuarded(reinterpret_cast<const uint8_t*>(records.data()),
                                            {10, 1, size}, 9, fields.data());
    EXPECT_EQ(copied, 9u);
    std::string expected;
    for (int i = 0; i < 9; ++i) expected += records.substr(10 * i + 1, size);
    EXPECT_EQ(std::string(fields.begin(), fields.end()), expected);
  }
}

// A file of one page and some, mapped two pages further: the third page lies
// wholly beyond the file's end, and touching it raises SIGBUS.
class MappedPastTheEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::string path = (dir.path / "MAIL.DAT").string();
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    std::string bytes(page + 100, 'm');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    void* base = mmap(nullptr, 3 * page, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(base, MAP_FAILED);
    mapping = static_cast<const uint8_t*>(base);
  }
  void TearDown() override {
    if (mapping != nullptr) munmap(const_cast<uint8_t*>(mapping), 3 * page);
  }
  // Records of a quarter page whose field is their last byte: the first 8
  // lie in the file's two pages (those past its end in the second page read
  // as zero); the ninth's field is in the third page.
  size_t CopyTwelveRecords(std::vector<uint8_t>* fields) {
    fields->assign(12, 0xff);
    return CopyRecordFieldsGuarded(mapping, {page / 4, page / 4 - 1, 1}, 12, fields->data());
  }

  testsupport::TempDir dir;
  size_t page = 0;
  const uint8_t* mapping = nullptr;
};

TEST_F(MappedPastTheEndTest, PageBeyondTheEndEndsTheCopyThere) {
  size_t faultsBefore = GuardedCopyFaultsForTesting();
  std::vector<uint8_t> fields;
  EXPECT_EQ(CopyTwelveRecords(&fields), 8u);
  EXPECT_EQ(GuardedCopyFaultsForTesting(), faultsBefore + 1);
  EXPECT_EQ(std::string(fields.begin(), fields.begin() + 4), "mmmm");
  EXPECT_EQ(std::vector<uint8_t>(fields.begin() + 4, fields.begin() + 8),
            std::vector<uint8_t>(4, 0));
  EXPECT_EQ(fields[8], 0xff);  // not written
  // And again: the signal is caught every time, not only the first.
  EXPECT_EQ(CopyTwelveRecords(&fields), 8u);
  EXPECT_EQ(GuardedCopyFaultsForTesting(), faultsBefore + 2);
}

// The process has one handler of fatal signals: whether the terminal's
// restore was armed before or after a copy first needed it, a copy's SIGBUS
// resumes the copy, and one outside a copy is still a crash that hands the
// terminal back first (here: the reset sequence on standard output). SIGBUS
// is blocked before the first copy, as a parent may leave it to a process:
// a blocked fault signal is not delivered (the host kills the process
// instead), so the copy lets it through.
// Run by the test below as a process of its own (this test program started
// again), so that its crash ends only that process.
TEST_F(MappedPastTheEndTest, DISABLED_CrashesOnASigbusOutsideACopy) {
  std::fflush(nullptr);
  sigset_t bus;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &bus, nullptr), 0);
  std::vector<uint8_t> fields;
  std::string report = "resumed " + std::to_string(CopyTwelveRecords(&fields)) + "\n";
  ArmCrashRestore(-1, termios{}, true);
  report += "resumed " + std::to_string(CopyTwelveRecords(&fields)) + "\n";
  ASSERT_EQ(write(STDOUT_FILENO, report.data(), report.size()),
            static_cast<ssize_t>(report.size()));
  volatile uint8_t touched = mapping[2 * page];
  (void)touched;
  std::printf("not a crash\n");
}

TEST(GuardedCopyCrashTest, SigbusOutsideACopyIsStillACrashThatHandsTheTerminalBack) {
  testsupport::TempDir dir;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  testsupport::RunResult child = testsupport::RunProgram(
      {self,
       {"--gtest_filter=MappedPastTheEndTest.DISABLED_CrashesOnASigbusOutsideACopy",
        "--gtest_also_run_disabled_tests"},
       dir.path,
       {},
       std::nullopt,
       60});
  // Killed by SIGBUS, or, under a sanitizer, ended by its report of it.
  EXPECT_TRUE(child.signal != 0 || child.exitCode > 0) << child.out << child.err;
  EXPECT_NE(child.out.find("resumed 8\nresumed 8\n\x1b[r\x1b[0m\r\n"), std::string::npos)
      << child.out;
  EXPECT_EQ(child.out.find("not a crash"), std::string::npos);
}

}  // namespace
}  // namespace platform
