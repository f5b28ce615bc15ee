/*
 * Exercises record files in a sandbox mapped as drive C: counting, reading, writing in place and
 * past the end, deleting and the cutting of names. Results are checked against the bytes of the
 * sandbox file, and stops by their exit code. For the failing steps a FaultEnv fails or shortens
 * one chosen operation, and the screen line must name that step's location. Where a stop can leave
 * a file open, the RecordFile is declared outside the lambda that stops, so the test can still
 * close its handle.
 */
#include "bbsfiles/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bbsfiles/runtime_error_testing.h"
#include "platform/process.h"
#include "platform/read_only_env.h"
#include "platform/screen_testing.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/run_stop.h"

namespace bbsfiles {
namespace {

using testsupport::DriveSandbox;
using testsupport::ExitAndScreen;
using testsupport::ExitAndScreenOf;
using testsupport::ExitCodeOf;
using testsupport::FaultEnv;
using testsupport::FileOp;
using testsupport::ScopedEnv;

// Drive C is the sandbox; the tests work in C:\DATA.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ScreenStartForTesting(nullptr, [] { return -1; });
    sandbox.MakeDirectory("DATA");
    sandbox.MapDrive('C', sandbox.root());
  }
  DriveSandbox sandbox;
};

TEST_F(RecordFileTest, PartialLastRecordIsNeitherCountedNorRead) {
  std::string bytes;
  // Three whole records and 100 bytes, 3244 in all. The pattern repeats after 251 bytes, which
  // does not divide 1048, so the records differ.
  for (int i = 0; i < 3 * 1048 + 100; ++i) bytes += static_cast<char>(i % 251);
  sandbox.WriteFile("DATA/USERFILE.DAT", bytes);
  RecordFile file{FileRole::kUserFile};
  file.Open("C:\\DATA\\USERFILE.DAT", 1048);
  EXPECT_EQ(file.RecordCount(), 3);
  std::vector<uint8_t> record(1048);
  file.ReadRecord(2, record.data());
  EXPECT_EQ(std::string(record.begin(), record.end()), bytes.substr(2 * 1048, 1048));
  // Record 3 starts at 3144, where 100 bytes are left: the read succeeds but is short. The
  // expected 100 is the error number, not that byte count.
  EXPECT_EQ(ExitCodeOf([&] { file.ReadRecord(3, record.data()); }), 100);
  file.Close();
  EXPECT_EQ(sandbox.ReadFile("DATA/USERFILE.DAT"), bytes);
}

TEST_F(RecordFileTest, WritePastTheEndExtendsTheFile) {
  sandbox.WriteFile("DATA/VOTE3.DAT", "ABCDEFGH");
  RecordFile file{FileRole::kVoteData};
  file.Open("c:\\data\\vote3.dat", 2);
  const uint8_t zero[2] = {0, 0};
  // Record 9 of 2 bytes covers bytes 18 and 19, so the 8-byte file grows to 20. The bytes between
  // the old end and the new record are not checked.
  file.WriteRecord(9, zero);
  file.Close();
  std::string after = *sandbox.ReadFile("DATA/VOTE3.DAT");
  ASSERT_EQ(after.size(), 20u);
  EXPECT_EQ(after.substr(0, 8), "ABCDEFGH");
  EXPECT_EQ(after.substr(18), std::string(2, '\0'));
}

TEST_F(RecordFileTest, WriteInPlaceChangesOnlyThatRecord) {
  sandbox.WriteFile("DATA/EMAIL.DAT", std::string(582 * 3, 'x'));
  RecordFile file{FileRole::kEmail};
  file.Open("C:\\DATA\\EMAIL.DAT", 582);
  std::vector<uint8_t> record(582, 'y');
  // Record 1 is bytes 582 to 1163; the records on both sides must keep their x.
  file.WriteRecord(1, record.data());
  file.Close();
  EXPECT_EQ(sandbox.ReadFile("DATA/EMAIL.DAT"),
            std::string(582, 'x') + std::string(582, 'y') + std::string(582, 'x'));
}

TEST_F(RecordFileTest, OpenFailuresStopWithTheDosNumber) {
  sandbox.WriteFile("DATA/RO.DAT", "1234");
  // Open asks for reading and writing, so a file that may only be read is refused with 5.
  ASSERT_EQ(::chmod(sandbox.Host("DATA/RO.DAT").c_str(), 0444), 0);
  struct Case {
    std::string path;
    int code;
  };
  // Missing file, missing folder, read-only file and a directory in place of a file; the last two
  // share number 5.
  for (const Case& c : std::vector<Case>{{"C:\\DATA\\MISSING.DAT", 2},
                                         {"C:\\NODIR\\X.DAT", 3},
                                         {"C:\\DATA\\RO.DAT", 5},
                                         {"C:\\DATA", 5}}) {
    RecordFile file{FileRole::kEmail};
    EXPECT_EQ(ExitCodeOf([&] { file.Open(c.path, 582); }), c.code) << c.path;
  }
}

TEST_F(RecordFileTest, OnAReadOnlyEnvEvenReadOnlyFilesAreReadAndNothingIsWritten) {
  sandbox.WriteFile("DATA/RO.DAT", "12345678");
  ASSERT_EQ(::chmod(sandbox.Host("DATA/RO.DAT").c_str(), 0444), 0);
  sandbox.WriteFile("DATA/RW.DAT", "abcdefgh");
  FaultEnv env{platform::CurrentEnv()};
  // Lies on top of the FaultEnv, which therefore counts the opens as the read-only layer passes
  // them down.
  platform::ReadOnlyEnv readOnly{env};
  ScopedEnv scoped{readOnly};
  std::vector<uint8_t> record(4);
  // Declared out here because the stop in WriteRecord leaves it open, and the handle is closed
  // after the lambda.
  RecordFile writer{FileRole::kEmail};
  int writeCode = ExitCodeOf([&] {
    for (const char* path : {"C:\\DATA\\RO.DAT", "C:\\DATA\\RW.DAT"}) {
      RecordFile file{FileRole::kEmail};
      file.Open(path, 4);
      EXPECT_EQ(file.RecordCount(), 2);
      file.ReadRecord(1, record.data());
      file.Close();
    }
    writer.Open("C:\\DATA\\RW.DAT", 4);
    writer.WriteRecord(0, record.data());
  });
  if (writer.handle >= 0) writer.Close();
  // Left by the last read, record 1 of RW.DAT: bytes 4 to 7.
  EXPECT_EQ(std::string(record.begin(), record.end()), "efgh");
  EXPECT_NE(writeCode, -1);  // the handle can't write: a run-time error stop
  // One open for each path in the loop and one for the writer.
  EXPECT_EQ(env.Count(FileOp::kOpen), 3);
  EXPECT_EQ(env.ReadOnlyOpenCount(), 3);
  EXPECT_EQ(sandbox.ReadFile("DATA/RO.DAT"), "12345678");
  EXPECT_EQ(sandbox.ReadFile("DATA/RW.DAT"), "abcdefgh");
}

TEST_F(RecordFileTest, EachStepStopsAtItsOwnLocation) {
  sandbox.WriteFile("DATA/EMAIL.DAT", std::string(582 * 2, 'x'));
  struct Case {
    FileOp op;
    int k;
    bool shorten;
    int code;
    FileStep step;
  };
  // Within one run the first seek is ReadRecord's and the second WriteRecord's, so k tells the two
  // seek locations apart.
  const std::vector<Case> cases = {
      {FileOp::kOpen, 1, false, 32, FileStep::kOpen},
      {FileOp::kSize, 1, false, 162, FileStep::kSize},
      {FileOp::kSeek, 1, false, 162, FileStep::kSeekForRead},
      {FileOp::kRead, 1, false, 33, FileStep::kRead},
      {FileOp::kRead, 1, true, 100, FileStep::kRead},
      {FileOp::kSeek, 2, false, 162, FileStep::kSeekForWrite},
      {FileOp::kWrite, 1, false, 150, FileStep::kWrite},
      {FileOp::kWrite, 1, true, 101, FileStep::kWrite},
      {FileOp::kClose, 1, false, 162, FileStep::kClose},
  };
  for (const Case& c : cases) {
    FaultEnv env(platform::CurrentEnv());
    if (c.shorten) {
      // 10 of the 582 bytes move and the host reports success; the stop with 100 or 101 comes from
      // the length test.
      env.ShortenOperation(c.op, c.k, 10);
    } else {
      env.FailOperation(c.op, c.k, c.code);
    }
    ScopedEnv scoped(env);
    RecordFile file{FileRole::kEmail};
    ExitAndScreen stop = ExitAndScreenOf([&] {
      file.Open("C:\\DATA\\EMAIL.DAT", 582);
      // The count is not needed; the call is there for its size step.
      file.RecordCount();
      std::vector<uint8_t> record(582);
      file.ReadRecord(1, record.data());
      file.WriteRecord(1, record.data());
      file.Close();
    });
    EXPECT_EQ(stop.exitCode, c.code);
    EXPECT_EQ(stop.screen, RuntimeErrorLine(c.code, FileRole::kEmail, c.step) + "\r\n");
    // Closes through the Env, since file.Close would stop the run if it failed. After a failed
    // open or a failed close the handle is -1 and there is nothing to do.
    if (file.handle >= 0) platform::CurrentEnv().Close(file.handle);
  }
}

TEST_F(RecordFileTest, DeleteFile) {
  sandbox.WriteFile("DATA/USERFILE.IDX", "i");
  DeleteFile("c:\\data\\userfile.idx", FileRole::kUserIndex);
  EXPECT_FALSE(sandbox.ReadFile("DATA/USERFILE.IDX").has_value());
  // The file went with the first delete, so the same name now gives 2.
  EXPECT_EQ(ExitCodeOf([] { DeleteFile("C:\\DATA\\USERFILE.IDX", FileRole::kUserIndex); }), 2);
  sandbox.WriteFile("DATA/RO.IDX", "i");
  ASSERT_EQ(::chmod(sandbox.Host("DATA/RO.IDX").c_str(), 0444), 0);
  EXPECT_EQ(ExitCodeOf([] { DeleteFile("C:\\DATA\\RO.IDX", FileRole::kUserIndex); }), 5);
}

TEST(CutFileNameTest, SeventyNineCharactersOrAByteZero) {
  std::string longName = "C:\\" + std::string(90, 'A');
  EXPECT_EQ(CutFileName(longName), longName.substr(0, 79));
  // The length 14 is needed to carry the byte 0 into the string: 8 characters, the zero and 5
  // more. Built from the literal alone, the string would end at the zero and test nothing.
  EXPECT_EQ(CutFileName(std::string("C:\\A.DAT\0B.DAT", 14)), "C:\\A.DAT");
  EXPECT_EQ(CutFileName("SHORT"), "SHORT");
}

TEST_F(RecordFileTest, NameIsCutWhenOpened) {
  std::string name(76, 'N');  // "C:\" + 76 = 79 characters
  sandbox.WriteFile(name, "xy");
  RecordFile file{FileRole::kEmail};
  // 86 characters are passed, and the cut at 79 drops exactly "IGNORED". With records of 1 byte
  // the count of 2 shows that the file holding "xy" was opened.
  file.Open("C:\\" + name + "IGNORED", 1);
  EXPECT_EQ(file.RecordCount(), 2);
  file.Close();
}

}  // namespace
}  // namespace bbsfiles
