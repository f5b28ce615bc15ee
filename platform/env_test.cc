#include "platform/env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/read_only_env.h"
#include "testsupport/env_contract.h"
#include "testsupport/fault_env.h"
#include "testsupport/memory_env.h"

namespace platform {
namespace {

TEST(CurrentEnvTest, IsTheHostsUnlessATestInstalledAnother) {
  Env& host = CurrentEnv();
  EXPECT_EQ(&host, &HostEnv());
  ReadOnlyEnv other(host);
  SetEnv(&other);
  EXPECT_EQ(&CurrentEnv(), &other);
  SetEnv(nullptr);
  EXPECT_EQ(&CurrentEnv(), &host);
}

// The portable field read, as every Env without its own has it: records
// read whole with Read, 256 KiB of whole records at a time. Seen through a
// FaultEnv whose own Read it calls, over a file in memory: 600 records of
// 1000 bytes and a part of one more, record i's bytes 10 and 11 holding i.
class PortableFieldReadTest : public ::testing::Test {
 protected:
  static constexpr size_t kRecordSize = 1000;
  static constexpr size_t kRecords = 600;
  static constexpr size_t kPiece = 262;  // whole records in 256 KiB

  void SetUp() override {
    std::string bytes;
    for (size_t i = 0; i < kRecords; ++i) {
      std::string record(kRecordSize, static_cast<char>('a' + i % 26));
      record[10] = static_cast<char>(i & 0xff);
      record[11] = static_cast<char>(i >> 8);
      bytes += record;
    }
    memory.SetFile("C:\\DATA.DAT", bytes + std::string(500, 'p'));
    ASSERT_EQ(faults.OpenExisting("C:\\DATA.DAT", &handle), 0);
  }
  void TearDown() override { faults.Close(handle); }

  // The portable body, on the FaultEnv, from record first.
  int ReadFields(size_t first, size_t count, size_t* records) {
    EXPECT_EQ(faults.Seek(handle, static_cast<int32_t>(first * kRecordSize)), 0);
    fields.assign(count * 2, 0);
    return faults.Env::ReadRecordFields(handle, field, count, fields.data(), records);
  }
  size_t FieldAt(size_t i) const { return fields[2 * i] | size_t{fields[2 * i + 1]} << 8; }

  testsupport::MemoryEnv memory;
  testsupport::FaultEnv faults{memory};
  FileHandle handle = -1;
  const RecordField field{kRecordSize, 10, 2};
  std::vector<uint8_t> fields;
};

TEST_F(PortableFieldReadTest, GivesEachRecordsFieldReadingWholeRecordsInPieces) {
  size_t records = 0;
  ASSERT_EQ(ReadFields(5, 590, &records), 0);
  ASSERT_EQ(records, 590u);
  for (size_t i = 0; i < records; ++i) ASSERT_EQ(FieldAt(i), 5 + i) << i;
  std::vector<int64_t> reads;
  for (const testsupport::FileOpRecord& op : faults.trace()) {
    if (op.op == testsupport::FileOp::kRead) reads.push_back(op.amount);
  }
  EXPECT_EQ(reads, (std::vector<int64_t>{kPiece * 1000, kPiece * 1000, (590 - 2 * kPiece) * 1000}));
}

TEST_F(PortableFieldReadTest, EndOfTheFileGivesTheWholeRecordsBeforeIt) {
  size_t records = 0;
  EXPECT_EQ(ReadFields(590, 20, &records), 0);  // ten whole records, then part of one
  EXPECT_EQ(records, 10u);
  EXPECT_EQ(FieldAt(9), 599u);
  EXPECT_EQ(ReadFields(600, 1, &records), 0);
  EXPECT_EQ(records, 0u);
  EXPECT_EQ(ReadFields(0, 0, &records), 0);
  EXPECT_EQ(records, 0u);
}

TEST_F(PortableFieldReadTest, FailedOrShortReadGivesTheRecordsOfThePiecesBeforeIt) {
  // The second piece's read fails; then, afresh, the second piece's read
  // comes up short in the middle of a record.
  faults.FailOperation(testsupport::FileOp::kRead, 2, 154);
  faults.ShortenOperation(testsupport::FileOp::kRead, 4, 7 * kRecordSize + 999);
  size_t records = 0;
  EXPECT_EQ(ReadFields(0, 600, &records), 154);
  EXPECT_EQ(records, kPiece);
  EXPECT_EQ(ReadFields(0, 600, &records), 0);
  EXPECT_EQ(records, kPiece + 7);
  EXPECT_EQ(FieldAt(kPiece + 6), kPiece + 6);
}

}  // namespace
}  // namespace platform

namespace testsupport {
// An EnvWrapper is the Env it wraps: the file services' contract over the
// host's Env through one.
using EnvWrapperWorld = WrappedWorld<platform::EnvWrapper, HostEnvWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(EnvWrapperContract, EnvContract, EnvWrapperWorld);
}  // namespace testsupport
