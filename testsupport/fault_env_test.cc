/*
 * Checks the fault-injecting Env by driving it over real files in a sandbox and, where open
 * handles must be counted, over files in memory. Most tests plan their faults first, run a short
 * sequence of operations, then compare three things: what the caller was told, what the trace
 * says, and what the underlying file holds. The plans go by operation counts, so adding or
 * reordering a call in a test can change which call is hit. The last parts test the trace readers
 * on a handwritten trace and run the shared Env contract through a FaultEnv that has no plans.
 */
#include "testsupport/fault_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/host.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/env_contract.h"
#include "testsupport/memory_env.h"

namespace testsupport {
namespace {

// C: is the sandbox's c/, holding DATA.DAT with ten bytes.
class FaultEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.MakeDirectory("c");
    box.WriteFile("c/DATA.DAT", "0123456789");
    box.MapDrive('C', box.Host("c"));
  }
  DriveSandbox box;
  platform::Env& host = platform::HostEnv();
  // Declared after host because members are initialised in declaration order and env is built from
  // that reference.
  FaultEnv env{host};
};

TEST_F(FaultEnvTest, ForwardsAndTracesEveryOperation) {
  platform::FileHandle handle = -1;
  // Starts out true so that the false checked below must have been written by the call.
  bool isDirectory = true;
  char buffer[4] = {};
  size_t count = 0;
  int32_t size = 0;
  EXPECT_EQ(env.QueryAttributes("C:\\DATA.DAT", &isDirectory), 0);
  EXPECT_FALSE(isDirectory);
  ASSERT_EQ(env.OpenExisting("C:\\DATA.DAT", &handle), 0);
  EXPECT_EQ(env.Seek(handle, 6), 0);
  EXPECT_EQ(env.Read(handle, buffer, 4, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "6789");
  // The read ended at offset 10, the end of the file, so these two bytes extend it to the 12 that
  // FileSize reports.
  EXPECT_EQ(env.Write(handle, "ab", 2, &count), 0);
  EXPECT_EQ(env.FileSize(handle, &size), 0);
  EXPECT_EQ(size, 12);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(env.Delete("C:\\NONE.DAT"), 2);
  EXPECT_EQ(env.TraceText(),
            "query C:\\DATA.DAT -> 0\n"
            "open C:\\DATA.DAT -> 0\n"
            "seek C:\\DATA.DAT 6 -> 0\n"
            "read C:\\DATA.DAT 4 -> 0\n"
            "write C:\\DATA.DAT 2 -> 0\n"
            "size C:\\DATA.DAT -> 0\n"
            "close C:\\DATA.DAT -> 0\n"
            "delete C:\\NONE.DAT -> 2\n");
  // The failed delete is counted as well: an operation counts whatever its result.
  EXPECT_EQ(env.Count(FileOp::kAny), 8);
  EXPECT_EQ(env.Count(FileOp::kRead), 1);
  EXPECT_EQ(env.Count(FileOp::kCreate), 0);
  EXPECT_EQ(box.ReadFile("c/DATA.DAT"), "0123456789ab");
}

TEST_F(FaultEnvTest, FailsTheKthOperationOfAKindWithoutForwardingIt) {
  env.FailOperation(FileOp::kWrite, 2, 101);
  platform::FileHandle handle = -1;
  // A value no write here could give, so the 0 after the planned failure shows that the count was
  // cleared.
  size_t written = 99;
  ASSERT_EQ(env.Create("C:\\OUT.LOG", &handle), 0);
  EXPECT_EQ(env.Write(handle, "one", 3, &written), 0);
  EXPECT_EQ(env.Write(handle, "two", 3, &written), 101);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(env.Write(handle, "three", 5, &written), 0);
  EXPECT_EQ(env.Close(handle), 0);
  // The third write lands at offset 3, right behind "one", because the failed write neither stored
  // bytes nor moved the file position.
  EXPECT_EQ(box.ReadFile("c/OUT.LOG"), "onethree");
  ASSERT_EQ(env.trace().size(), 5u);
  // Index 0 is the create and index 1 the first write, so index 2 is the write that was made to
  // fail.
  EXPECT_EQ(env.trace()[2].op, FileOp::kWrite);
  EXPECT_EQ(env.trace()[2].path, "C:\\OUT.LOG");
  EXPECT_EQ(env.trace()[2].result, 101);
}

TEST_F(FaultEnvTest, FailsTheKthOperationCountingAllKinds) {
  // The query is operation 1, the open 2 and the first delete 3, so the delete fails though it is
  // the first of its kind. The second delete is operation 5 and goes through.
  env.FailOperation(FileOp::kAny, 3, 5);
  platform::FileHandle handle = -1;
  bool isDirectory = false;
  EXPECT_EQ(env.QueryAttributes("C:\\DATA.DAT", &isDirectory), 0);
  ASSERT_EQ(env.OpenExisting("C:\\DATA.DAT", &handle), 0);
  EXPECT_EQ(env.Delete("C:\\DATA.DAT"), 5);
  EXPECT_EQ(box.ReadFile("c/DATA.DAT"), "0123456789");  // not forwarded
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(env.Delete("C:\\DATA.DAT"), 0);
}

// The two plans are both for k = 1 but of different kinds, so each hits its own call. Neither call
// yields a handle, so there is nothing to close.
TEST_F(FaultEnvTest, FailedOpenAndCreateTouchNothing) {
  env.FailOperation(FileOp::kOpen, 1, 4);
  env.FailOperation(FileOp::kCreate, 1, 3);
  platform::FileHandle handle = -1;
  EXPECT_EQ(env.OpenExisting("C:\\DATA.DAT", &handle), 4);
  EXPECT_EQ(env.Create("C:\\DATA.DAT", &handle), 3);
  EXPECT_EQ(box.ReadFile("c/DATA.DAT"), "0123456789");
}

TEST_F(FaultEnvTest, ReadOnlyOpenIsAnOpenOfItsOwnMode) {
  ASSERT_EQ(chmod(box.Host("c/DATA.DAT").c_str(), 0444), 0);
  // The refused OpenExisting is open number 1, so this plan hits the first OpenReadOnly: both
  // methods draw on one counter.
  env.FailOperation(FileOp::kOpen, 2, 4);
  platform::FileHandle handle = -1;
  char buffer[4] = {};
  size_t count = 0;
  EXPECT_EQ(env.OpenExisting("C:\\DATA.DAT", &handle), 5);  // the host's refusal
  ASSERT_EQ(env.OpenReadOnly("C:\\DATA.DAT", &handle), 4);  // the planned failure
  ASSERT_EQ(env.OpenReadOnly("C:\\DATA.DAT", &handle), 0);
  EXPECT_EQ(env.Read(handle, buffer, 4, &count), 0);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(env.TraceText(),
            "open C:\\DATA.DAT -> 5\n"
            "open C:\\DATA.DAT -> 4\n"
            "open C:\\DATA.DAT -> 0\n"
            "read C:\\DATA.DAT 4 -> 0\n"
            "close C:\\DATA.DAT -> 0\n");
  EXPECT_EQ(env.Count(FileOp::kOpen), 3);
  // Two, not one: the read-only open that was made to fail is included.
  EXPECT_EQ(env.ReadOnlyOpenCount(), 2);
}

// Over files in memory, which count the handles still open below.
TEST_F(FaultEnvTest, FailedCloseStillClosesTheWrappedHandle) {
  MemoryEnv memory;
  memory.SetFile("C:\\DATA.DAT", "0123456789");
  FaultEnv faults{memory};
  faults.FailOperation(FileOp::kClose, 1, 162);
  platform::FileHandle handle = -1;
  ASSERT_EQ(faults.OpenExisting("C:\\DATA.DAT", &handle), 0);
  // Makes sure the handle is really open below, as otherwise the 0 after Close would prove
  // nothing.
  ASSERT_EQ(memory.OpenHandles(), 1u);
  EXPECT_EQ(faults.Close(handle), 162);
  EXPECT_EQ(memory.OpenHandles(), 0u);
}

// Follows the file position through short transfers. The first read is cut from 8 bytes to 3 and
// leaves the position at 3, the write is cut to the single byte "x" at offset 3, and the second
// read starts at 4 and gets the 6 bytes that are left.
TEST_F(FaultEnvTest, ShortensAChosenReadOrWrite) {
  env.ShortenOperation(FileOp::kRead, 1, 3);
  env.ShortenOperation(FileOp::kWrite, 1, 1);
  platform::FileHandle handle = -1;
  char buffer[8] = {};
  size_t count = 0;
  ASSERT_EQ(env.OpenExisting("C:\\DATA.DAT", &handle), 0);
  EXPECT_EQ(env.Read(handle, buffer, 8, &count), 0);
  EXPECT_EQ(std::string(buffer, count), "012");
  EXPECT_EQ(env.Write(handle, "xyz", 3, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(env.Read(handle, buffer, 8, &count), 0);  // only the first one is short
  EXPECT_EQ(std::string(buffer, count), "456789");
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(box.ReadFile("c/DATA.DAT"), "012x456789");
}

// The ten bytes form five records, 01 23 45 67 89, whose second bytes are "13579". The third field
// read asks for 4 records from offset 2, but 5 bytes cover only 2 whole records, 23 and 45, which
// gives "35".
TEST_F(FaultEnvTest, FieldReadsAreTracedFailedAndShortenedByWholeRecords) {
  env.FailOperation(FileOp::kFields, 2, 154);
  env.ShortenOperation(FileOp::kFields, 3, 5);  // two records of two bytes
  const platform::RecordField field{2, 1, 1};   // the second byte of each pair
  platform::FileHandle handle = -1;
  uint8_t fields[5] = {};
  size_t records = 99;
  ASSERT_EQ(env.OpenExisting("C:\\DATA.DAT", &handle), 0);
  EXPECT_EQ(env.ReadRecordFields(handle, field, 5, fields, &records), 0);
  EXPECT_EQ(std::string(fields, fields + records), "13579");
  EXPECT_EQ(env.ReadRecordFields(handle, field, 5, fields, &records), 154);
  EXPECT_EQ(records, 0u);
  // Needed because the first field read went through the whole file. A seek is another kind, so
  // the next field read is still number 3, the one to be shortened.
  ASSERT_EQ(env.Seek(handle, 2), 0);
  EXPECT_EQ(env.ReadRecordFields(handle, field, 4, fields, &records), 0);
  EXPECT_EQ(std::string(fields, fields + records), "35");
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(env.TraceText(),
            "open C:\\DATA.DAT -> 0\n"
            "fields C:\\DATA.DAT 5 -> 0\n"
            "fields C:\\DATA.DAT 0 -> 154\n"
            "seek C:\\DATA.DAT 2 -> 0\n"
            "fields C:\\DATA.DAT 2 -> 0\n"
            "close C:\\DATA.DAT -> 0\n");
  EXPECT_EQ(env.Count(FileOp::kFields), 3);
  // Field reads have a counter of their own, so plans for plain reads are not used up by them.
  EXPECT_EQ(env.Count(FileOp::kRead), 0);
}

// The 7-byte limit covers 3 whole records of 2 bytes, 01 23 45. The '4' sought is the first byte
// of the third, so the one match is index 2, while the trace shows the 3 records gone through.
TEST_F(FaultEnvTest, FindsAreTracedFailedAndShortenedAsFieldReads) {
  env.FailOperation(FileOp::kFields, 1, 154);
  env.ShortenOperation(FileOp::kFields, 2, 7);  // three records of two bytes
  const platform::RecordField field{2, 0, 1};   // the first byte of each pair
  const uint8_t value[1] = {'4'};
  platform::FileHandle handle = -1;
  uint32_t matches[5] = {};
  size_t found = 99;
  size_t records = 99;
  ASSERT_EQ(env.OpenExisting("C:\\DATA.DAT", &handle), 0);
  EXPECT_EQ(env.FindRecords(handle, field, value, 5, matches, &found, &records), 154);
  EXPECT_EQ(records, 0u);
  ASSERT_EQ(env.Seek(handle, 0), 0);
  EXPECT_EQ(env.FindRecords(handle, field, value, 5, matches, &found, &records), 0);
  EXPECT_EQ(records, 3u);
  ASSERT_EQ(found, 1u);
  EXPECT_EQ(matches[0], 2u);
  EXPECT_EQ(env.Close(handle), 0);
  EXPECT_EQ(env.TraceText(),
            "open C:\\DATA.DAT -> 0\n"
            "fields C:\\DATA.DAT 0 -> 154\n"
            "seek C:\\DATA.DAT 0 -> 0\n"
            "fields C:\\DATA.DAT 3 -> 0\n"
            "close C:\\DATA.DAT -> 0\n");
  EXPECT_EQ(env.Count(FileOp::kFields), 2);
}

TEST_F(FaultEnvTest, OverridesTheCurrentDriveAndDirectory) {
  std::string directory;
  env.OverrideCurrentDrive('C');
  env.OverrideCurrentDirectory('C', "VBBS");
  EXPECT_EQ(env.CurrentDrive(), 'C');
  ASSERT_TRUE(env.CurrentDirectory('C', &directory));
  EXPECT_EQ(directory, "VBBS");
  EXPECT_FALSE(env.CurrentDirectory('Q', &directory));  // forwarded: unmapped
  // Asking for the drive or a directory is not counted, so such calls do not shift the k of a
  // planned fault.
  EXPECT_EQ(env.Count(FileOp::kAny), 0);
}

// Compares addresses to show which Env is current at each level. The scopes nest, and leaving one
// brings back the Env that was current when it was entered. The inner FaultEnv wraps the outer
// one, and is declared before the scope that installs it so that it outlives that scope.
TEST_F(FaultEnvTest, ScopedEnvInstallsAndRestores) {
  platform::Env& before = platform::CurrentEnv();
  {
    ScopedEnv installed(env);
    EXPECT_EQ(&platform::CurrentEnv(), &env);
    FaultEnv inner(env);
    {
      ScopedEnv nested(inner);
      EXPECT_EQ(&platform::CurrentEnv(), &inner);
    }
    EXPECT_EQ(&platform::CurrentEnv(), &env);
  }
  EXPECT_EQ(&platform::CurrentEnv(), &before);
}

// The trace readers: which operations a filter keeps, and where each read
// or write was made (the last seek on its own file).
TEST(TraceReadersTest, FilterByKindAndPathAndPlaceEachTransfer) {
  // Written by hand so that the operations of two files interleave. The last read carries result
  // 100 and amount 0, a failed read that the readers must still keep.
  const std::vector<FileOpRecord> trace = {
      {FileOp::kOpen, "C:\\A.DAT", 0, 0},   {FileOp::kRead, "C:\\A.DAT", 0, 10},
      {FileOp::kSeek, "C:\\A.DAT", 0, 100}, {FileOp::kOpen, "C:\\B.LOG", 0, 0},
      {FileOp::kSeek, "C:\\B.LOG", 0, 7},   {FileOp::kRead, "C:\\B.LOG", 0, 3},
      {FileOp::kRead, "C:\\A.DAT", 0, 20},  {FileOp::kWrite, "C:\\A.DAT", 0, 5},
      {FileOp::kRead, "C:\\A.DAT", 100, 0}};
  EXPECT_EQ(PathsOf(OperationsOf(trace, FileOp::kOpen)),
            (std::vector<std::string>{"C:\\A.DAT", "C:\\B.LOG"}));
  EXPECT_EQ(AmountsOf(OperationsOf(trace, FileOp::kRead, "A.DAT")),
            (std::vector<int64_t>{10, 20, 0}));
  // The open, the seek and the read of B.LOG.
  EXPECT_EQ(OperationsOf(trace, FileOp::kAny, ".LOG").size(), 3u);

  std::vector<Transfer> reads = TransfersOf(trace, FileOp::kRead, "A.DAT");
  ASSERT_EQ(reads.size(), 3u);
  // Numbered among all reads, as FailOperation counts them.
  EXPECT_EQ(reads[0].number, 1);
  // B.LOG's read is number 2, so the next read of A.DAT is number 3 although it is only the second
  // on that file.
  EXPECT_EQ(reads[1].number, 3);
  EXPECT_EQ(reads[2].number, 4);
  EXPECT_EQ(reads[0].position, -1);   // no seek before it
  EXPECT_EQ(reads[1].position, 100);  // B.LOG's seek is another file's
  EXPECT_EQ(reads[2].bytes, 0);
  // With no path given, the writes on all files are kept.
  std::vector<Transfer> writes = TransfersOf(trace, FileOp::kWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].number, 1);
  // Still the seek's own position, though 20 bytes were read from A.DAT between that seek and this
  // write.
  EXPECT_EQ(writes[0].position, 100);
  EXPECT_EQ(writes[0].bytes, 5);
}

}  // namespace

// Without faults, a FaultEnv is the Env it wraps: the file services'
// contract over the host's Env through it.
using FaultEnvWorld = WrappedWorld<FaultEnv, HostEnvWorld>;
// The world builds its FaultEnv from the inner Env alone and adds no plans, so the contract sees
// plain forwarding. Naming the type through an alias keeps its comma out of the macro's arguments,
// where the preprocessor would split it in two.
INSTANTIATE_TYPED_TEST_SUITE_P(FaultEnvContract, EnvContract, FaultEnvWorld);

}  // namespace testsupport
