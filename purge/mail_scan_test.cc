#include "purge/mail_scan.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bbsfiles/records.h"
#include "bbsfiles/runtime_error_testing.h"
#ifndef _WIN32
#include "platform/posix/guarded_copy_testing.h"
#endif
#include "platform/process.h"
#include "platform/screen_testing.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"

namespace purge {
namespace {

using bbsfiles::FileRole;
using bbsfiles::FileStep;
using testsupport::FaultEnv;
using testsupport::FileOp;
using testsupport::FileOpRecord;
using testsupport::ScopedEnv;

constexpr size_t kSize = 582;
constexpr int32_t kUser = 7;
constexpr int32_t kBlock = kMailScanRecords;
constexpr int32_t kRecords = 2 * kBlock + 76;  // three blocks, the last one short
// The user's records: at both ends of the file and of the first two blocks,
// and one already marked (the second block's first).
const std::set<int32_t> kUserRecords = {
    0, 1, kBlock - 1, kBlock, kBlock + 1, kBlock + 88, 2 * kBlock - 1, 2 * kBlock, kRecords - 1};
const std::string kPath = "C:\\MAIL\\EMAIL.DAT";
const std::string kFile = "MAIL/EMAIL.DAT";

std::string RecordBytes(int32_t index) {
  std::string record(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) record[i] = static_cast<char>((i * 11 + index * 5 + 1) % 249);
  auto* p = reinterpret_cast<uint8_t*>(record.data());
  int32_t owner = kUserRecords.count(index) ? kUser : 20 + index % 13;
  if (index == 50) owner = kUser + 65536;  // the same low 16 bits: another user
  bbsfiles::PutS32(p + bbsfiles::mail::kUserNumber, owner);
  bbsfiles::PutU16(p + bbsfiles::mail::kDeletedMark, index == kBlock ? 1 : 0);
  return record;
}

// The file before the scan: the records and part of one more at the end.
std::string InitialFile() {
  std::string bytes;
  for (int32_t i = 0; i < kRecords; ++i) bytes += RecordBytes(i);
  return bytes + std::string(100, 'p');
}

// bytes with the user's records before record `before` marked.
std::string MarkedBefore(std::string bytes, int32_t before) {
  for (int32_t index : kUserRecords) {
    if (index < before && (index + 1) * kSize <= bytes.size()) {
      bytes.replace(index * kSize + bbsfiles::mail::kDeletedMark, 2, "\x01\x00", 2);
    }
  }
  return bytes;
}

// The host's file layer with the handles it opened kept track of, so that a
// stop's open files can be closed afterwards, and hooks that run as
// another process would: right after each read of the owner fields of a
// block of records, with the first record the block covered and how many
// came, and right after each read of a record by itself, with its index.
// failAt >= 0 makes the field read that covers that record give the
// records before it and then fail with failError, as a host whose page at
// that record can't be read.
class OtherWriterEnv : public platform::Env {
 public:
  explicit OtherWriterEnv(platform::Env& host) : host_(host) {}
  ~OtherWriterEnv() override {
    for (platform::FileHandle handle : open_) host_.Close(handle);
  }

  std::function<void(int32_t first, int32_t got)> afterBlock;
  std::function<void(int32_t record)> afterRecordRead;
  int32_t failAt = -1;
  int failError = 0;

  int QueryAttributes(const std::string& path, bool* isDirectory) override {
    return host_.QueryAttributes(path, isDirectory);
  }
  int OpenExisting(const std::string& path, platform::FileHandle* handle) override {
    int result = host_.OpenExisting(path, handle);
    if (result == 0) open_.insert(*handle);
    return result;
  }
  int Create(const std::string& path, platform::FileHandle* handle) override {
    int result = host_.Create(path, handle);
    if (result == 0) open_.insert(*handle);
    return result;
  }
  int Seek(platform::FileHandle handle, int32_t position) override {
    position_ = position;
    return host_.Seek(handle, position);
  }
  int Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) override {
    int result = host_.Read(handle, buffer, count, got);
    if (result == 0 && count == kSize && afterRecordRead) {
      afterRecordRead(position_ / static_cast<int32_t>(kSize));
    }
    return result;
  }
  int ReadRecordFields(platform::FileHandle handle, const platform::RecordField& field,
                       size_t count, uint8_t* fields, size_t* records) override {
    auto first = static_cast<int32_t>(position_ / static_cast<int32_t>(kSize));
    bool fails = failAt >= first && failAt < first + static_cast<int32_t>(count);
    if (fails) count = static_cast<size_t>(failAt - first);
    int result = host_.ReadRecordFields(handle, field, count, fields, records);
    if (fails && result == 0) result = failError;
    if (result == 0 && afterBlock) afterBlock(first, static_cast<int32_t>(*records));
    return result;
  }
  int Write(platform::FileHandle handle, const void* buffer, size_t count,
            size_t* written) override {
    return host_.Write(handle, buffer, count, written);
  }
  int Overwrite(platform::FileHandle handle, const void* buffer, size_t count, size_t* written,
                bool* held) override {
    return host_.Overwrite(handle, buffer, count, written, held);
  }
  int FileSize(platform::FileHandle handle, int32_t* size) override {
    return host_.FileSize(handle, size);
  }
  int LastFileSize(platform::FileHandle handle, int32_t* size) override {
    return host_.LastFileSize(handle, size);
  }
  int Close(platform::FileHandle handle) override {
    open_.erase(handle);
    return host_.Close(handle);
  }
  int Delete(const std::string& path) override { return host_.Delete(path); }
  char CurrentDrive() override { return host_.CurrentDrive(); }
  bool CurrentDirectory(char drive, std::string* directory) override {
    return host_.CurrentDirectory(drive, directory);
  }

 private:
  platform::Env& host_;
  std::set<platform::FileHandle> open_;
  int32_t position_ = 0;
};

struct ScanResult {
  int exitCode;  // -1: the scan returned
  std::string screen;
  std::string file;
  std::vector<FileOpRecord> trace;
};

class MailScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.MakeDirectory("MAIL");
    sandbox.MapDrive('C', sandbox.root());
  }

  // Scans a fresh InitialFile() for kUser; plan sets up the faults.
  ScanResult Scan(const std::function<void(FaultEnv&)>& plan = nullptr,
                  const std::function<void(int32_t, int32_t)>& afterBlock = nullptr,
                  const std::function<void(OtherWriterEnv&)>& hostPlan = nullptr) {
    sandbox.WriteFile(kFile, InitialFile());
    ScanResult result{-1, "", "", {}};
    {
      OtherWriterEnv files(platform::CurrentEnv());
      files.afterBlock = afterBlock;
      if (hostPlan) hostPlan(files);
      FaultEnv env(files);
      if (plan) plan(env);
      ScopedEnv scoped(env);
      platform::ScreenStartForTesting(&result.screen, [] { return -1; });
      try {
        MarkMailFile(kPath, FileRole::kEmail, kUser);
      } catch (const platform::RunEnded& ended) {
        result.exitCode = ended.exitCode;
      }
      platform::ScreenFinish();
      result.trace = env.trace();
    }
    result.file = sandbox.ReadFile(kFile).value_or("<none>");
    return result;
  }

  // Writes bytes into the file at offset, as another process would.
  void WriteAsOther(size_t offset, const std::string& bytes) {
    std::fstream file(sandbox.Host(kFile), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open());
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    ASSERT_TRUE(file.good());
  }

  testsupport::DriveSandbox sandbox;
};

TEST_F(MailScanTest, MarksEveryRecordOfTheUserReadingTheOwnersOfManyRecordsAtATime) {
  ScanResult result = Scan();
  EXPECT_EQ(result.exitCode, -1) << result.screen;
  EXPECT_TRUE(result.file == MarkedBefore(InitialFile(), kRecords));
  // The owners of three blocks, and each of the user's records read again
  // whole and written; no other record is read whole or written.
  EXPECT_EQ(testsupport::OperationsOf(result.trace, FileOp::kFields).size(), 3u);
  EXPECT_EQ(testsupport::OperationsOf(result.trace, FileOp::kRead).size(), kUserRecords.size());
  EXPECT_EQ(testsupport::OperationsOf(result.trace, FileOp::kWrite).size(), kUserRecords.size());
}

// The record whose step an operation of the complete scan is, and the
// location at which that operation's failure stops: a block's field read
// counts as the read of its first record.
struct StepOf {
  int32_t record;
  FileStep step;
};

StepOf StepAt(const std::vector<FileOpRecord>& trace, size_t at) {
  int32_t record = 0;
  for (size_t i = 0; i <= at; ++i) {
    if (trace[i].op == FileOp::kSeek) record = static_cast<int32_t>(trace[i].amount / kSize);
  }
  switch (trace[at].op) {
    case FileOp::kOpen:
      return {0, FileStep::kOpen};
    case FileOp::kSize:
      return {0, FileStep::kSize};
    case FileOp::kSeek:
      return {record, trace[at + 1].op == FileOp::kWrite ? FileStep::kSeekForWrite
                                                         : FileStep::kSeekForRead};
    case FileOp::kRead:
    case FileOp::kFields:
      return {record, FileStep::kRead};
    case FileOp::kWrite:
      return {record, FileStep::kWrite};
    default:
      return {kRecords, FileStep::kClose};
  }
}

TEST_F(MailScanTest, EveryFailingOperationLeavesTheUsersRecordsBeforeItsRecordMarked) {
  const std::vector<FileOpRecord> complete = Scan().trace;
  for (size_t at = 0; at < complete.size(); ++at) {
    SCOPED_TRACE("failing operation " + std::to_string(at + 1) + " of the complete scan");
    ScanResult result = Scan(
        [&](FaultEnv& env) { env.FailOperation(FileOp::kAny, static_cast<int>(at) + 1, 161); });
    StepOf expected = StepAt(complete, at);
    EXPECT_EQ(result.exitCode, 161);
    EXPECT_EQ(result.screen,
              bbsfiles::RuntimeErrorLine(161, FileRole::kEmail, expected.step) + "\r\n");
    EXPECT_TRUE(result.file == MarkedBefore(InitialFile(), expected.record));
  }
}

TEST_F(MailScanTest, BlockThatComesUpShortStopsWith100AtTheFirstRecordNotWhollyRead) {
  struct BlockRead {
    int number;     // among the field reads
    int32_t first;  // record
  };
  std::vector<BlockRead> blocks;
  for (const testsupport::Transfer& read :
       testsupport::TransfersOf(Scan().trace, FileOp::kFields)) {
    blocks.push_back({read.number, static_cast<int32_t>(std::max<int64_t>(read.position, 0) /
                                                        static_cast<int64_t>(kSize))});
  }
  ASSERT_EQ(blocks.size(), 3u);
  for (const BlockRead& block : blocks) {
    for (size_t cut : {size_t{0}, size_t{100}, 2 * kSize, 2 * kSize + 581, 75 * kSize + 300}) {
      SCOPED_TRACE("field read " + std::to_string(block.number) + " cut to " + std::to_string(cut));
      ScanResult result =
          Scan([&](FaultEnv& env) { env.ShortenOperation(FileOp::kFields, block.number, cut); });
      EXPECT_EQ(result.exitCode, 100);
      EXPECT_EQ(result.screen,
                bbsfiles::RuntimeErrorLine(100, FileRole::kEmail, FileStep::kRead) + "\r\n");
      int32_t firstMissing = block.first + static_cast<int32_t>(cut / kSize);
      EXPECT_TRUE(result.file == MarkedBefore(InitialFile(), firstMissing));
    }
  }
}

// A read that fails partway, as one whose page can't be read: the user's
// records before the failing one are marked, and the scan stops with the
// read's error where reading that record alone would have.
TEST_F(MailScanTest, FieldReadFailingPartwayStopsWithItsErrorAtTheRecordThatFailed) {
  for (int32_t failAt : {0, 1, 2, kBlock - 1, kBlock, kBlock + 88, kRecords - 1}) {
    SCOPED_TRACE("failing at record " + std::to_string(failAt));
    ScanResult result = Scan(nullptr, nullptr, [&](OtherWriterEnv& files) {
      files.failAt = failAt;
      files.failError = 154;
    });
    EXPECT_EQ(result.exitCode, 154);
    EXPECT_EQ(result.screen,
              bbsfiles::RuntimeErrorLine(154, FileRole::kEmail, FileStep::kRead) + "\r\n");
    EXPECT_TRUE(result.file == MarkedBefore(InitialFile(), failAt));
  }
}

TEST_F(MailScanTest, FileCutShortAfterTheCountStopsWith100AtTheFirstRecordNoLongerWhole) {
  // The cut comes right after the first block was read; that block's records
  // of the user are still read again, and one no longer whole stops the scan.
  struct Case {
    size_t length;
    int32_t firstMissing;
  };
  for (const Case& c : std::vector<Case>{{0, 0},
                                         {(kBlock - 1) * kSize + 5, kBlock - 1},
                                         {kBlock * kSize, kBlock},
                                         {(kBlock + 38) * kSize + 100, kBlock + 38},
                                         {2 * kBlock * kSize + 581, 2 * kBlock}}) {
    SCOPED_TRACE("cut to " + std::to_string(c.length));
    bool cut = false;
    ScanResult result = Scan(nullptr, [&](int32_t, int32_t) {
      if (cut) return;
      cut = true;
      std::error_code error;
      std::filesystem::resize_file(sandbox.Host(kFile), c.length, error);
      ASSERT_FALSE(error) << error.message();
    });
    EXPECT_EQ(result.exitCode, 100);
    EXPECT_EQ(result.screen,
              bbsfiles::RuntimeErrorLine(100, FileRole::kEmail, FileStep::kRead) + "\r\n");
    EXPECT_TRUE(result.file == MarkedBefore(InitialFile().substr(0, c.length), c.firstMissing));
  }
}

// Another process cuts the file short between the read of one of the user's
// records and its write: the record is not written back past the new end
// (which would lengthen the file again with zeros up to it); the scan stops
// with 100 at the read, as it would had the cut come a moment earlier, and
// the file keeps the length the cut gave it. (The Windows host's write
// has no such guard: there the file may grow again.)
TEST_F(MailScanTest, RecordCutOffBetweenItsReadAndItsWriteIsNotWrittenBackPastTheEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows host's Overwrite writes as Write does";
#endif
  struct Case {
    int32_t record;  // of the user, read just before the cut
    size_t length;
  };
  // (A cut through the record itself, before its mark: the bytes that the
  // file still holds of it are written over with the same bytes.)
  for (const Case& c : std::vector<Case>{{kBlock + 88, kBlock * kSize},
                                         {kBlock + 88, (kBlock + 88) * kSize + 300},
                                         {kRecords - 1, 100},
                                         {kRecords - 1, 0}}) {
    SCOPED_TRACE("record " + std::to_string(c.record) + ", cut to " + std::to_string(c.length));
    ScanResult result = Scan(nullptr, nullptr, [&](OtherWriterEnv& files) {
      files.afterRecordRead = [&](int32_t record) {
        if (record != c.record) return;
        std::error_code error;
        std::filesystem::resize_file(sandbox.Host(kFile), c.length, error);
        ASSERT_FALSE(error) << error.message();
      };
    });
    EXPECT_EQ(result.exitCode, 100);
    EXPECT_EQ(result.screen,
              bbsfiles::RuntimeErrorLine(100, FileRole::kEmail, FileStep::kRead) + "\r\n");
    ASSERT_EQ(result.file.size(), c.length);
    EXPECT_TRUE(result.file == MarkedBefore(InitialFile(), c.record).substr(0, c.length));
  }
}

TEST_F(MailScanTest, RecordChangedByAnotherProcessAfterItsBlockWasReadIsWrittenFromItsNewBytes) {
  // Another process edits the text of one of the user's records, gives
  // another one to user 8 and edits a record of another user, each after the
  // block that holds it was read and before the scan comes back to it.
  constexpr int32_t kEdited = kBlock + 1;
  constexpr int32_t kReassigned = kBlock + 88;
  constexpr int32_t kOther = kBlock + 38;
  std::string edited = RecordBytes(kEdited);
  edited.replace(8, 324, std::string(324, 'N'));
  edited.replace(334, 248, std::string(248, 'n'));
  std::string reassigned = RecordBytes(kReassigned);
  bbsfiles::PutS32(reinterpret_cast<uint8_t*>(reassigned.data()) + 4, 8);
  std::string other = std::string(kSize, 'o');
  std::map<int32_t, std::string> changes = {
      {kEdited, edited}, {kOther, other}, {kReassigned, reassigned}};
  ScanResult result = Scan(nullptr, [&](int32_t first, int32_t got) {
    for (auto it = changes.begin(); it != changes.end();) {
      if (it->first < first || it->first >= first + got) {
        ++it;
        continue;
      }
      WriteAsOther(it->first * kSize, it->second);
      it = changes.erase(it);
    }
  });
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(result.exitCode, -1) << result.screen;

  std::string expected = MarkedBefore(InitialFile(), kRecords);
  expected.replace(kEdited * kSize, kSize, edited);
  expected.replace(kEdited * kSize + 332, 2, "\x01\x00", 2);  // only the mark changed
  expected.replace(kOther * kSize, kSize, other);
  expected.replace(kReassigned * kSize, kSize, reassigned);  // no longer the user's: not written
  for (int32_t index : {kEdited, kOther, kReassigned}) {
    EXPECT_TRUE(result.file.substr(index * kSize, kSize) == expected.substr(index * kSize, kSize))
        << "record " << index;
  }
  EXPECT_TRUE(result.file == expected);
}

// --- The file cut short by another process at random moments of a scan -----

// A long scan (ONELINE.DAT of 20,000 records, the user's every 500th) with
// the host's own file layer, and another thread that truncates the file to a
// random length at a random moment of it, again and again. Whatever the
// moment, the scan marks every record of the user that lies wholly before
// the cut and, when it had counted records that are gone, stops as a
// record-by-record scan would at the first of them: 100 at the read. It never
// dies of a signal, although the cut often comes while the scan is touching
// the mapped pages beyond the new end.
class MailFileCutDuringScanTest : public ::testing::Test {
 protected:
  static constexpr int32_t kStressRecords = 20000;
  // Scans that the cut stopped: kCuts are aimed at within kBudget, and at
  // least kMinCuts must come, which a loaded two-core machine under Wine
  // reaches (there a scan and the file's restoring take a hundred times as
  // long as here).
  static constexpr int kCuts = 200;
  static constexpr int kMinCuts = 20;
  static constexpr std::chrono::seconds kBudget{60};
  const std::string kStressPath = "C:\\MAIL\\ONELINE.DAT";
  const std::string kStressFile = "MAIL/ONELINE.DAT";

  static bool IsUsers(int32_t index) { return index % 500 == 17; }
  static std::string Record(int32_t index, bool marked) {
    std::string record(kSize, static_cast<char>('a' + index % 26));
    auto* p = reinterpret_cast<uint8_t*>(record.data());
    bbsfiles::PutS32(p + bbsfiles::mail::kUserNumber, IsUsers(index) ? kUser : 1000 + index);
    bbsfiles::PutU16(p + bbsfiles::mail::kDeletedMark, marked ? 1 : 0);
    return record;
  }

  void SetUp() override {
    sandbox.MakeDirectory("MAIL");
    sandbox.MapDrive('C', sandbox.root());
    for (int32_t i = 0; i < kStressRecords; ++i) {
      initial += Record(i, false);
      marked += Record(i, IsUsers(i));
    }
    sandbox.WriteFile(kStressFile, initial);
#ifndef _WIN32
    fd = ::open(sandbox.Host(kStressFile).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
#endif
  }
#ifdef _WIN32
  // Windows: through the file's name, with handles of the C library's own
  // (sharing reading and writing, as the scan's handle does).
  void TearDown() override {}

  void Restore() {
    std::fstream file(sandbox.Host(kStressFile), std::ios::in | std::ios::out | std::ios::binary);
    file.write(initial.data(), static_cast<std::streamsize>(initial.size()));
    file.close();
    ASSERT_TRUE(file.good());
    Cut(initial.size());
  }

  std::string Now() { return sandbox.ReadFile(kStressFile).value_or(""); }

  void Cut(uint64_t length) {
    std::error_code error;
    std::filesystem::resize_file(sandbox.Host(kStressFile), length, error);
    EXPECT_FALSE(error) << error.message();
  }
#else
  void TearDown() override { ::close(fd); }

  // Puts the initial bytes back in place (the same file, so the scan's
  // mapping of it stays), whatever length the last cut left.
  void Restore() {
    ASSERT_EQ(::pwrite(fd, initial.data(), initial.size(), 0),
              static_cast<ssize_t>(initial.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(initial.size())), 0);
  }

  // The file's bytes now, read through the descriptor.
  std::string Now() {
    struct stat info = {};
    EXPECT_EQ(::fstat(fd, &info), 0);
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), info.st_size);
    return bytes;
  }

  void Cut(uint64_t length) { EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0); }
#endif

  // Scans for kUser; the exit code of the stop (-1: none) and its line.
  int Scan(std::string* screen) {
    int exitCode = -1;
    platform::ScreenStartForTesting(screen, [] { return -1; });
    try {
      MarkMailFile(kStressPath, FileRole::kOneLine, kUser);
    } catch (const platform::RunEnded& ended) {
      exitCode = ended.exitCode;
    }
    platform::ScreenFinish();
    return exitCode;
  }

  // Whether after is the file as a scan cut to cut bytes may leave it: the
  // user's records wholly before the cut are marked. A record of the user
  // that the cut goes through is marked when the scan wrote it before the
  // cut, and unmarked when the scan came to it after. The file keeps the
  // length the cut gave it: a record of the user read before the cut is
  // never written back past the new end. (On Windows, where the host's
  // write may do that, as a record-by-record scan's may, it made the file
  // longer again, with the hole between read as zeros.) Nothing else
  // changed.
  bool IsAsACutScanLeavesIt(size_t cut, const std::string& after) const {
    size_t whole = cut / kSize * kSize;
    size_t part = cut - whole;
    if (after.size() < cut || after.compare(0, whole, marked, 0, whole) != 0) return false;
    if (after.compare(whole, part, initial, whole, part) != 0 &&
        after.compare(whole, part, marked, whole, part) != 0) {
      return false;
    }
    if (after.size() == cut) return true;
#ifndef _WIN32
    return false;
#endif
    if (after.size() % kSize != 0) return false;
    size_t last = after.size() - kSize;
    if (!IsUsers(static_cast<int32_t>(last / kSize)) ||
        after.compare(last, kSize, marked, last, kSize) != 0) {
      return false;
    }
    for (size_t i = cut; i < last; ++i) {
      if (after[i] != '\0') return false;
    }
    return true;
  }

  testsupport::DriveSandbox sandbox;
  std::string initial;
  std::string marked;  // initial with every record of the user marked
  int fd = -1;
};

// The SIGBUS the POSIX mapped read caught so far; Windows reads the blocks
// (no mapping), so there are none.
size_t GuardedCopyFaults() {
#ifdef _WIN32
  return 0;
#else
  return platform::GuardedCopyFaultsForTesting();
#endif
}

// Another thread that cuts the file to a length at a moment it is told,
// once per scan; made once, so that a scan does not wait for a new thread.
class Cutter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Cutter(std::function<void(uint64_t)> cut)
      : cut_(std::move(cut)), thread_([this] { Run(); }) {}
  ~Cutter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void CutAt(Clock::time_point at, uint64_t length) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      at_ = at;
      length_ = length;
      armed_ = true;
    }
    wake_.notify_one();
  }
  // Waits until the cut was made.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !armed_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return armed_ || quit_; });
      if (quit_) return;
      Clock::time_point at = at_;
      lock.unlock();
      std::this_thread::sleep_until(at);
      cut_(length_);
      lock.lock();
      armed_ = false;
      wake_.notify_all();
    }
  }

  std::function<void(uint64_t)> cut_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  bool quit_ = false;
  Clock::time_point at_;
  uint64_t length_ = 0;
  std::thread thread_;
};

TEST_F(MailFileCutDuringScanTest, EveryCutEndsInTheDesignedStopWithTheRecordsBeforeItMarked) {
  using Clock = std::chrono::steady_clock;
  // How long a scan of the restored file takes, here and now (a sanitizer or
  // an emulator makes it slower): the cuts come within that time.
  std::vector<Clock::duration> scans;
  for (int i = 0; i < 3; ++i) {
    Restore();
    std::string screen;
    Clock::time_point start = Clock::now();
    ASSERT_EQ(Scan(&screen), -1) << screen;
    scans.push_back(Clock::now() - start);
  }
  std::sort(scans.begin(), scans.end());
  const auto scanTime = std::chrono::duration_cast<std::chrono::nanoseconds>(scans[1]).count();

  std::mt19937_64 random(16);
  const std::string stopLine =
      bbsfiles::RuntimeErrorLine(100, FileRole::kOneLine, FileStep::kRead) + "\r\n";
  size_t faultsBefore = GuardedCopyFaults();
  int stopped = 0;
  int iterations = 0;
  const Clock::time_point deadline = Clock::now() + kBudget;
  Cutter cutter([this](uint64_t length) { Cut(length); });
  while (stopped < kCuts && iterations < 20 * kCuts && Clock::now() < deadline) {
    ++iterations;
    Restore();
    auto delay = std::chrono::nanoseconds(random() % static_cast<uint64_t>(scanTime + 1));
    auto cut = static_cast<off_t>(random() % initial.size());
    cutter.CutAt(Clock::now() + delay, cut);
    std::string screen;
    int exitCode = Scan(&screen);
    cutter.Wait();
    SCOPED_TRACE("cut to " + std::to_string(cut) + " after " + std::to_string(delay.count()) +
                 " ns, scan " + std::to_string(iterations));
    if (exitCode == 100) {
      ++stopped;
      ASSERT_EQ(screen, stopLine);
    } else {
      ASSERT_EQ(exitCode, -1) << screen;  // the cut came when the scan had read all it counted
    }
    std::string after = Now();
    ASSERT_TRUE(IsAsACutScanLeavesIt(static_cast<size_t>(cut), after))
        << "the file is " << after.size() << " bytes long";
  }
  size_t faults = GuardedCopyFaults() - faultsBefore;
  std::cout << "[ cuts     ] " << iterations << " scans cut, " << stopped << " stopped with 100"
            << (stopped < kCuts ? " (the time or the scans ran out)" : "") << "; " << faults
            << " SIGBUS caught in the mapped read; a scan " << scanTime / 1000 << " us\n";
  EXPECT_GE(stopped, kMinCuts) << "in " << iterations << " scans, " << kBudget.count()
                               << " s at most";
}

}  // namespace
}  // namespace purge
