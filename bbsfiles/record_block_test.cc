/*
 * Runs the block read, the field read and the find on a file in a sandbox drive, through a
 * FaultEnv that traces the operations and fails chosen ones. Results are compared with the bytes
 * the fixture wrote, and the traces show that one call costs one seek and one read. The stop tests
 * catch RunEnded and compare its exit code and the screen text.
 */
#include "bbsfiles/record_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "bbsfiles/runtime_error_testing.h"
#include "platform/process.h"
#include "platform/screen_testing.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"

namespace bbsfiles {
namespace {

using testsupport::FaultEnv;
using testsupport::FileOp;
using testsupport::ScopedEnv;

class RecordBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.MakeDirectory("MAIL");
    sandbox.MapDrive('C', sandbox.root());
    // The file is 5 * 582 + 300 = 3210 bytes long. The pattern repeats every 251 bytes, so the
    // same offset in two records holds different bytes and a read from the wrong record shows.
    for (int i = 0; i < 5 * 582 + 300; ++i) bytes += static_cast<char>(i * 7 % 251);
    sandbox.WriteFile("MAIL/EMAIL.DAT", bytes);
  }
  testsupport::DriveSandbox sandbox;
  std::string bytes;  // five records and part of a sixth
};

TEST_F(RecordBlockTest, OneSeekAndOneReadGiveTheWholeRecordsThatCame) {
  FaultEnv env(platform::CurrentEnv());
  ScopedEnv scoped(env);
  RecordFile file{FileRole::kEmail};
  file.Open("C:\\MAIL\\EMAIL.DAT", 582);
  std::vector<uint8_t> block(4 * 582);
  EXPECT_EQ(ReadRecordBlock(file, 1, 3, block.data()), 3);
  EXPECT_TRUE(std::string(block.begin(), block.begin() + 3 * 582) == bytes.substr(582, 3 * 582));
  // Past the last whole record: the part of the sixth record is left out.
  EXPECT_EQ(ReadRecordBlock(file, 3, 4, block.data()), 2);
  // From record 3 at byte 1746 the file has 3210 - 1746 = 1464 bytes left: two whole records and
  // 300 bytes over.
  EXPECT_TRUE(std::string(block.begin(), block.begin() + 2 * 582) ==
              bytes.substr(3 * 582, 2 * 582));
  // Record 6 would begin at byte 3492, past the end at 3210: the seek still succeeds and the read
  // gives 0 bytes without an error.
  EXPECT_EQ(ReadRecordBlock(file, 6, 1, block.data()), 0);
  file.Close();
  EXPECT_EQ(env.TraceText(),
            "open C:\\MAIL\\EMAIL.DAT -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 582 -> 0\nread C:\\MAIL\\EMAIL.DAT 1746 -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 1746 -> 0\nread C:\\MAIL\\EMAIL.DAT 1464 -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 3492 -> 0\nread C:\\MAIL\\EMAIL.DAT 0 -> 0\n"
            "close C:\\MAIL\\EMAIL.DAT -> 0\n");
}

TEST_F(RecordBlockTest, FailuresStopAsTheReadOfTheFirstRecordWould) {
  struct Case {
    FileOp op;
    int code;
    FileStep step;
  };
  for (const Case& c : std::vector<Case>{{FileOp::kSeek, 156, FileStep::kSeekForRead},
                                         {FileOp::kRead, 154, FileStep::kRead}}) {
    // A new FaultEnv for each case starts its count afresh, so the 1 below means this case's own
    // first seek or read.
    FaultEnv env(platform::CurrentEnv());
    env.FailOperation(c.op, 1, c.code);
    ScopedEnv scoped(env);
    std::string screen;
    platform::ScreenStartForTesting(&screen, [] { return -1; });
    RecordFile file{FileRole::kOneLine};
    file.Open("C:\\MAIL\\EMAIL.DAT", 582);
    std::vector<uint8_t> block(2 * 582);
    // Stays -1 when no stop is thrown, which then fails the check against the case's code.
    int code = -1;
    try {
      ReadRecordBlock(file, 0, 2, block.data());
    } catch (const platform::RunEnded& ended) {
      code = ended.exitCode;
    }
    platform::ScreenFinish();
    file.Close();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(screen, RuntimeErrorLine(c.code, FileRole::kOneLine, c.step) + "\r\n");
  }
}

TEST_F(RecordBlockTest, FieldReadGivesOneFieldOfEachRecordAfterOneSeek) {
  FaultEnv env(platform::CurrentEnv());
  ScopedEnv scoped(env);
  RecordFile file{FileRole::kEmail};
  file.Open("C:\\MAIL\\EMAIL.DAT", 582);
  std::vector<uint8_t> fields(4 * 3);
  FieldsRead read = ReadRecordFields(file, 1, 3, 4, 3, fields.data());
  EXPECT_EQ(read.records, 3);
  EXPECT_EQ(read.error, 0);
  // Fields lie packed, 3 bytes apart: the one of record 1 + i starts at 3 * i.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(fields.begin() + 3 * i, fields.begin() + 3 * i + 3),
              bytes.substr(582 * (1 + i) + 4, 3));
  }
  // Past the last whole record, and a read that fails: given back, no stop.
  read = ReadRecordFields(file, 4, 4, 4, 4, fields.data());
  // Record 4 is the last whole one. The sixth record's field would lie within the 300 bytes left
  // over, at 2914 to 2917, yet it is not counted, as its record is incomplete.
  EXPECT_EQ(read.records, 1);
  EXPECT_EQ(read.error, 0);
  // The count runs from the start of this env: two field reads are done, so the third is the next
  // one.
  env.FailOperation(FileOp::kFields, 3, 154);
  read = ReadRecordFields(file, 0, 2, 4, 4, fields.data());
  EXPECT_EQ(read.records, 0);
  EXPECT_EQ(read.error, 154);
  file.Close();
  EXPECT_EQ(env.TraceText(),
            "open C:\\MAIL\\EMAIL.DAT -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 582 -> 0\nfields C:\\MAIL\\EMAIL.DAT 3 -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 2328 -> 0\nfields C:\\MAIL\\EMAIL.DAT 1 -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 0 -> 0\nfields C:\\MAIL\\EMAIL.DAT 0 -> 154\n"
            "close C:\\MAIL\\EMAIL.DAT -> 0\n");
}

TEST_F(RecordBlockTest, FindLooksAtOneFieldOfEachRecordAfterOneSeek) {
  // Records 1 and 3 get the owner 7, little-endian; the others hold bytes
  // of their own there.
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  for (int record : {1, 3}) PutS32(p + 582 * record + 4, 7);
  // SetUp wrote the file before the owners were put in, so it is written again from the changed
  // bytes.
  sandbox.WriteFile("MAIL/EMAIL.DAT", bytes);
  FaultEnv env(platform::CurrentEnv());
  ScopedEnv scoped(env);
  RecordFile file{FileRole::kEmail};
  file.Open("C:\\MAIL\\EMAIL.DAT", 582);
  const uint8_t owner[4] = {7, 0, 0, 0};
  std::vector<uint32_t> matches(8);
  RecordsFound read = FindRecords(file, 1, 4, 4, 4, owner, matches.data());
  EXPECT_EQ(read.records, 4);
  EXPECT_EQ(read.error, 0);
  ASSERT_EQ(read.found, 2);
  EXPECT_EQ(matches[0], 0u);  // record 1
  EXPECT_EQ(matches[1], 2u);  // record 3
  // From record 2 at byte 1164, 2046 bytes remain: 3 * 582 = 1746 and 300 over. Record 3 is index
  // 1 from there.
  read = FindRecords(file, 2, 8, 4, 4, owner, matches.data());
  EXPECT_EQ(read.records, 3);  // past the last whole record: given back, no stop
  ASSERT_EQ(read.found, 1);
  EXPECT_EQ(matches[0], 1u);
  // A find counts as a kFields operation too, so this fails the third find of the test.
  env.FailOperation(FileOp::kFields, 3, 154);
  read = FindRecords(file, 0, 2, 4, 4, owner, matches.data());
  EXPECT_EQ(read.records, 0);
  EXPECT_EQ(read.error, 154);
  file.Close();
  EXPECT_EQ(env.TraceText(),
            "open C:\\MAIL\\EMAIL.DAT -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 582 -> 0\nfields C:\\MAIL\\EMAIL.DAT 4 -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 1164 -> 0\nfields C:\\MAIL\\EMAIL.DAT 3 -> 0\n"
            "seek C:\\MAIL\\EMAIL.DAT 0 -> 0\nfields C:\\MAIL\\EMAIL.DAT 0 -> 154\n"
            "close C:\\MAIL\\EMAIL.DAT -> 0\n");
}

TEST_F(RecordBlockTest, FailedSeekOfAFieldReadStopsAsTheFirstRecordsSeekWould) {
  FaultEnv env(platform::CurrentEnv());
  env.FailOperation(FileOp::kSeek, 1, 156);
  ScopedEnv scoped(env);
  std::string screen;
  platform::ScreenStartForTesting(&screen, [] { return -1; });
  RecordFile file{FileRole::kOneLine};
  file.Open("C:\\MAIL\\EMAIL.DAT", 582);
  std::vector<uint8_t> fields(8);
  int code = -1;
  try {
    // Unlike a failed field read, which comes back in error, a failed seek does not return, so the
    // result goes unused.
    ReadRecordFields(file, 0, 2, 4, 4, fields.data());
  } catch (const platform::RunEnded& ended) {
    code = ended.exitCode;
  }
  platform::ScreenFinish();
  file.Close();
  EXPECT_EQ(code, 156);
  EXPECT_EQ(screen, RuntimeErrorLine(156, FileRole::kOneLine, FileStep::kSeekForRead) + "\r\n");
}

}  // namespace
}  // namespace bbsfiles
