// A whole purge run with one file operation failing, for every operation of
// the run in turn. Each time the files must hold exactly the half-done state
// that the designed order of operations leaves at that point. The expected
// state comes from a model that replays the operations on the files' bytes,
// in sifter's order (the user file read in blocks, the owners of the mail
// files' records read many at a time) and in the designed one (one record
// at a time); for every failure of the one, the same failure in the other
// must end the run alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "bbsfiles/records.h"
#include "bbsfiles/runtime_error_testing.h"
#include "platform/host_testing.h"
#include "platform/screen_testing.h"
#include "purge/mail_scan.h"
#include "purge/purge_pass.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/report_text.h"
#include "testsupport/run_stop.h"

namespace app {
namespace {

using bbsfiles::FileRole;
using bbsfiles::FileStep;

constexpr int kInjected = 152;  // drive not ready

// --- The BBS: drive C is the sandbox, Sifter starts in C:\VBBS ------------

struct User {
  int16_t securityLevel;
  std::string flags;
};

// With /FLAG=P the candidates are users 1, 4 and 6: user 3 is out of the
// security range and user 7's lower-case p does not count.
const std::vector<User> kUsers = {{10, "P"}, {10, "Q"},  {0, "P"}, {254, "XP"},
                                  {20, ""},  {1, "  P"}, {30, "p"}};
const std::vector<int> kCandidates = {1, 4, 6};
// Owners of the mail records; the first record of user 1 is already marked.
const std::vector<int32_t> kEmailOwners = {1, 2, 4, 1, 6, 9};
const std::vector<int32_t> kOneLineOwners = {4, 3, 1};
constexpr int kVoteTopics = 2;
// VOTE2.DAT holds only 3 slots, so purging users 4 and 6 extends it.
const std::vector<size_t> kVoteSlots = {7, 3};

const std::string kSysPaths = "VBBS/SYSPATHS.CFG";
const std::string kVoteCfg = "VBBS/VOTE.CFG";
const std::string kUserFile = "VBBS/DATA/USERFILE.DAT";
const std::string kUserIndex = "VBBS/DATA/USERFILE.IDX";
const std::string kLog = "VBBS/DATA/SIFTER.LOG";
const std::string kEmail = "VBBS/MAIL/EMAIL.DAT";
const std::string kOneLine = "VBBS/MAIL/ONELINE.DAT";
std::string VoteFile(int k) { return "VBBS/DATA/VOTE" + std::to_string(k) + ".DAT"; }

using Files = std::map<std::string, std::string>;

std::string Patterned(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 31 + 1) % 251);
  return bytes;
}

std::string DirField(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

Files InitialFiles() {
  Files files;
  std::string sysPaths = Patterned(360, 0);
  sysPaths.replace(0, 40, DirField("C:\\VBBS"));
  sysPaths.replace(80, 40, DirField("C:\\VBBS\\DATA"));
  sysPaths.replace(280, 40, DirField("c:\\vbbs\\mail"));
  files[kSysPaths] = sysPaths;

  std::string users;
  for (size_t i = 0; i < kUsers.size(); ++i) {
    testsupport::FixtureUser user;
    std::string bytes = Patterned(1048, static_cast<int>(i) + 1);
    std::copy(bytes.begin(), bytes.end(), user.raw.bytes.begin());
    user.handle = "Handle of user " + std::to_string(i + 1);
    user.flags = kUsers[i].flags;
    user.securityLevel = kUsers[i].securityLevel;
    // Neither the value a purge writes there, so that its writes show.
    user.clearedOnPurge = 0x01020304;
    user.markedOnPurge = 2;
    users += testsupport::UserBytes(user);
  }
  files[kUserFile] = users;

  auto mailFile = [](const std::vector<int32_t>& owners, int seed) {
    std::string bytes;
    for (size_t i = 0; i < owners.size(); ++i) {
      std::string record = Patterned(582, seed + static_cast<int>(i));
      bbsfiles::PutS32(reinterpret_cast<uint8_t*>(record.data()) + 4, owners[i]);
      bbsfiles::PutU16(reinterpret_cast<uint8_t*>(record.data()) + 332, seed == 50 && i == 0);
      bytes += record;
    }
    return bytes;
  };
  files[kEmail] = mailFile(kEmailOwners, 50);
  files[kOneLine] = mailFile(kOneLineOwners, 70);
  files[kVoteCfg] = Patterned(546 * kVoteTopics + 100, 90);
  for (int k = 1; k <= kVoteTopics; ++k) files[VoteFile(k)] = Patterned(2 * kVoteSlots[k - 1], k);
  files[kUserIndex] = "index";
  files[kLog] = "the log of an earlier run\r\n";
  return files;
}

// --- The model: the order of file operations ----------------------------------

// How the chosen operation goes wrong: it fails with kInjected, or, for a
// read or a write, it moves only kShortBytes bytes.
enum class Fault { kFail, kShort };
constexpr size_t kShortBytes = 1;

// The two orders of operations the model knows. The designed one reads and
// writes one record at a time, each with its own positioning step. Sifter
// reads the user file in blocks, and the owner fields of the mail files'
// records many at a time, to find the records to act on, and reads each of
// those again by itself before acting on it.
enum class Order { kRecordAtATime, kBlocks };

struct ModelStop {
  int exitCode;
  std::string errorLine;  // with its line end; empty for the program's own stops
};

class RunModel {
 public:
  RunModel(Files files, Order order, Fault fault, int faultAt, std::vector<std::string> logLines)
      : files_(std::move(files)),
        order_(order),
        fault_(fault),
        faultAt_(faultAt),
        logLines_(std::move(logLines)) {}

  // Runs the model; the files afterwards, and the exit code and output.
  void Run() {
    try {
      Sequence();
      exitCode_ = 0;
    } catch (const ModelStop& stop) {
      exitCode_ = stop.exitCode;
      errorLine_ = stop.errorLine;
      if (logOpen_) files_[kLog] += logBuffer_;  // written out at the stop
    }
  }

  const Files& files() const { return files_; }
  int exitCode() const { return exitCode_; }
  const std::string& errorLine() const { return errorLine_; }
  int operations() const { return count_; }
  // What each operation does, in order, named alike in both orders: "user 4:
  // EMAIL.DAT read 3" is the read of EMAIL.DAT's record 3 (or of the block
  // that starts there, or of the owners of the records from there on) while
  // user 4 is purged.
  const std::vector<std::string>& names() const { return names_; }
  // The kind of each operation, as the file layer sees it.
  const std::vector<testsupport::FileOp>& kinds() const { return kinds_; }

 private:
  [[noreturn]] void Stop(int code, FileRole role, FileStep step) {
    throw ModelStop{code, bbsfiles::RuntimeErrorLine(code, role, step) + "\r\n"};
  }

  std::string Name(const std::string& what) const {
    return (purging_ > 0 ? "user " + std::to_string(purging_) + ": " : std::string()) + what;
  }
  bool IsFaultNow(const std::string& what, testsupport::FileOp kind) {
    names_.push_back(Name(what));
    kinds_.push_back(kind);
    return ++count_ == faultAt_;
  }

  static testsupport::FileOp KindOf(FileStep step) {
    using testsupport::FileOp;
    switch (step) {
      case FileStep::kOpen:
        return FileOp::kOpen;
      case FileStep::kCreate:
        return FileOp::kCreate;
      case FileStep::kSize:
        return FileOp::kSize;
      case FileStep::kSeekForRead:
      case FileStep::kSeekForWrite:
        return FileOp::kSeek;
      case FileStep::kRead:
        return FileOp::kRead;
      case FileStep::kClose:
        return FileOp::kClose;
      case FileStep::kDelete:
        return FileOp::kDelete;
      default:
        return FileOp::kWrite;  // records, and the log's buffer
    }
  }

  // A tested operation of size bytes (reads and writes). The failing one
  // stops the run; with short operations, a short read stops with 100, and
  // true tells that this write is the one that comes up short. kind: the
  // file layer's operation, when it is not the step's own.
  bool Operation(FileRole role, FileStep step, const std::string& what, size_t size = 0,
                 bool write = false, std::optional<testsupport::FileOp> kind = std::nullopt) {
    if (!IsFaultNow(what, kind.value_or(KindOf(step)))) return false;
    if (fault_ == Fault::kFail) Stop(kInjected, role, step);
    if (size <= kShortBytes) return false;
    if (step == FileStep::kRead) Stop(100, role, step);
    return write;
  }
  void Step(FileRole role, FileStep step, const std::string& what) { Operation(role, step, what); }

  // Positioning at a record, then reading size bytes there.
  void ReadAt(FileRole role, const std::string& file, size_t record, size_t size) {
    std::string at = std::to_string(record);
    Step(role, FileStep::kSeekForRead, file + " seek " + at);
    Operation(role, FileStep::kRead, file + " read " + at, size);
  }

  // Positioning at a record, then reading the owner fields of records
  // records from there: one operation, which fails or comes up short as the
  // read of its first record would. Named as that read is, since it stands
  // for it.
  void ReadOwnersAt(FileRole role, const std::string& file, size_t record, size_t records) {
    std::string at = std::to_string(record);
    Step(role, FileStep::kSeekForRead, file + " seek " + at);
    Operation(role, FileStep::kRead, file + " read " + at, records * 582, false,
              testsupport::FileOp::kFields);
  }

  // A record written at byte position at: all of it, or only its first bytes
  // when the write comes up short, and then the run stops with 101.
  void WriteAt(FileRole role, const std::string& name, size_t record, size_t at,
               const std::string& bytes) {
    std::string where = std::to_string(record);
    Step(role, FileStep::kSeekForWrite, name + " seek for write " + where);
    bool cut = Operation(role, FileStep::kWrite, name + " write " + where, bytes.size(), true);
    std::string lands = cut ? bytes.substr(0, kShortBytes) : bytes;
    std::string& file = files_[name];
    if (file.size() < at + lands.size()) file.resize(at + lands.size(), '\0');
    file.replace(at, lands.size(), lands);
    if (cut) Stop(101, role, FileStep::kWrite);
  }

  // The file search: the candidates in order, each with whether it exists. A
  // failing attribute query is a miss.
  bool Find(const std::string& name, const std::vector<bool>& exists) {
    for (size_t i = 0; i < exists.size(); ++i) {
      bool failed =
          IsFaultNow("find " + name + " " + std::to_string(i), testsupport::FileOp::kQuery) &&
          fault_ == Fault::kFail;
      if (!failed && exists[i]) return true;
    }
    return false;
  }

  void LogAppend(const std::string& text) {
    for (char c : text) {
      logBuffer_ += c;
      if (logBuffer_.size() == 128) LogWriteBuffer(FileStep::kWrite);
    }
  }
  // What did not reach the file stays in the buffer. The step tells where
  // it is written from: when full, on request or at the close.
  void LogWriteBuffer(FileStep step) {
    if (logBuffer_.empty()) return;
    std::string what = "log write " + std::to_string(++logWrites_);
    bool cut = Operation(FileRole::kLog, step, what, logBuffer_.size(), true);
    size_t lands = cut ? kShortBytes : logBuffer_.size();
    files_[kLog] += logBuffer_.substr(0, lands);
    logBuffer_.erase(0, lands);
    if (cut) Stop(101, FileRole::kLog, step);
  }

  void PurgeUserRecord(int n) {
    size_t at = static_cast<size_t>(n - 1) * 1048;
    std::string user = files_[kUserFile].substr(at, 1048);
    user.replace(0, 40, std::string(40, ' '));
    user.replace(343, 26, std::string(26, ' '));
    user.replace(369, 4, std::string(4, '\0'));
    user.replace(373, 2, std::string(2, '\0'));
    user.replace(381, 2, std::string("\x01\x00", 2));
    WriteAt(FileRole::kUserFile, kUserFile, static_cast<size_t>(n - 1), at, user);
  }

  void MarkRecord(const std::string& name, FileRole role, size_t i) {
    std::string record = files_[name].substr(i * 582, 582);
    record.replace(332, 2, std::string("\x01\x00", 2));
    WriteAt(role, name, i, i * 582, record);
  }

  // Record by record, each record is read and the user's are written back
  // marked. In blocks, the owners of a block of records are read, and each
  // of the user's records among them is read by itself before it is marked
  // and written.
  void MarkMail(const std::string& name, FileRole role, const std::vector<int32_t>& owners, int n) {
    Step(role, FileStep::kOpen, name + " open");
    Step(role, FileStep::kSize, name + " size");
    if (order_ == Order::kRecordAtATime) {
      for (size_t i = 0; i < owners.size(); ++i) {
        ReadAt(role, name, i, 582);
        if (owners[i] == n) MarkRecord(name, role, i);
      }
    } else {
      const size_t block = purge::kMailScanRecords;
      for (size_t first = 0; first < owners.size(); first += block) {
        size_t last = std::min(first + block, owners.size());
        ReadOwnersAt(role, name, first, last - first);
        for (size_t i = first; i < last; ++i) {
          if (owners[i] != n) continue;
          ReadAt(role, name, i, 582);
          MarkRecord(name, role, i);
        }
      }
    }
    Step(role, FileStep::kClose, name + " close");
  }

  void ClearVotes(int n) {
    Step(FileRole::kVoteConfig, FileStep::kOpen, "VOTE.CFG open");
    Step(FileRole::kVoteConfig, FileStep::kSize, "VOTE.CFG size");
    for (int k = 1; k <= kVoteTopics; ++k) {
      std::string name = VoteFile(k);
      Step(FileRole::kVoteData, FileStep::kOpen, name + " open");
      WriteAt(FileRole::kVoteData, name, static_cast<size_t>(n - 1), static_cast<size_t>(n - 1) * 2,
              std::string(2, '\0'));
      Step(FileRole::kVoteData, FileStep::kClose, name + " close");
    }
    Step(FileRole::kVoteConfig, FileStep::kClose, "VOTE.CFG close");
  }

  bool IsCandidate(int n) const {
    return std::find(kCandidates.begin(), kCandidates.end(), n) != kCandidates.end();
  }

  void Purge(int n) {
    LogAppend(logLines_[logged_++] + "\r\n");
    LogWriteBuffer(FileStep::kFlush);  // handed to the host before the record changes
    purging_ = n;
    PurgeUserRecord(n);
    MarkMail(kEmail, FileRole::kEmail, kEmailOwners, n);
    MarkMail(kOneLine, FileRole::kOneLine, kOneLineOwners, n);
    ClearVotes(n);
    purging_ = 0;
  }

  // Record by record, or, in blocks, as sifter walks the user file: a
  // block read finds the candidates, each is read again by itself, and the
  // rest of the block is read afresh after each purge.
  void Pass() {
    const size_t users = kUsers.size();
    if (order_ == Order::kRecordAtATime) {
      for (size_t i = 0; i < users; ++i) {
        ReadAt(FileRole::kUserFile, kUserFile, i, 1048);
        if (IsCandidate(static_cast<int>(i + 1))) Purge(static_cast<int>(i + 1));
      }
      return;
    }
    const size_t block = static_cast<size_t>(purge::kUserBlockRecords);
    for (size_t first = 0; first < users; first += block) {
      size_t end = std::min(first + block, users);
      size_t from = first;
      while (from < end) {
        ReadAt(FileRole::kUserFile, kUserFile, from, (end - from) * 1048);
        size_t next = end;
        for (size_t i = from; i < end; ++i) {
          if (!IsCandidate(static_cast<int>(i + 1))) continue;
          ReadAt(FileRole::kUserFile, kUserFile, i, 1048);
          Purge(static_cast<int>(i + 1));
          next = i + 1;
          break;
        }
        from = next;
      }
    }
  }

  void Sequence() {
    // SYSPATHS.CFG: the bare name, then ".\SYSPATHS.CFG"; both are the file.
    ASSERT_TRUE(Find("SYSPATHS.CFG", {true, true}));
    Step(FileRole::kSysPaths, FileStep::kOpen, "SYSPATHS.CFG open");
    ReadAt(FileRole::kSysPaths, "SYSPATHS.CFG", 0, 360);
    Step(FileRole::kSysPaths, FileStep::kClose, "SYSPATHS.CFG close");

    Step(FileRole::kLog, FileStep::kCreate, "log create");
    files_[kLog] = "";
    logOpen_ = true;
    for (int i = 0; i < 3; ++i) LogAppend(logLines_[i] + "\r\n");

    // USERFILE.DAT: not in the current directory, then the data directory's.
    if (!Find("USERFILE.DAT", {false, true})) throw ModelStop{0, ""};
    Step(FileRole::kUserFile, FileStep::kOpen, "USERFILE.DAT open");
    Step(FileRole::kUserFile, FileStep::kSize, "USERFILE.DAT size");
    for (int i = 3; i < 5; ++i) LogAppend(logLines_[i] + "\r\n");
    logged_ = 5;
    Pass();
    Step(FileRole::kUserFile, FileStep::kClose, "USERFILE.DAT close");

    if (Find("USERFILE.IDX", {false, true})) {
      Step(FileRole::kUserIndex, FileStep::kDelete, "USERFILE.IDX delete");
      files_.erase(kUserIndex);
    }

    LogWriteBuffer(FileStep::kCloseFlush);
    logOpen_ = false;
    Step(FileRole::kLog, FileStep::kClose, "log close");
  }

  Files files_;
  Order order_;
  Fault fault_;
  int faultAt_;
  std::vector<std::string> logLines_;
  int count_ = 0;
  std::vector<std::string> names_;
  std::vector<testsupport::FileOp> kinds_;
  int purging_ = 0;  // the user whose purge is under way, else 0
  size_t logged_ = 0;
  int logWrites_ = 0;
  bool logOpen_ = false;
  std::string logBuffer_;
  int exitCode_ = -1;
  std::string errorLine_;
};

// --- Running Sifter ------------------------------------------------------------

struct RunResult {
  int exitCode;
  std::string screen;
  Files files;
  int operations;
  std::vector<testsupport::FileOp> kinds;  // of each operation, in order
};

class RunFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { sandbox.MapDrive('C', sandbox.root()); }

  void WriteFiles(const Files& files) {
    // Out of the folder and its files closed (a stop leaves them open), so
    // that Windows lets the folder go.
    sandbox.Enter(sandbox.root());
    platform::CloseHostFilesForTesting();
    std::filesystem::remove_all(sandbox.Host("VBBS"));
    for (const char* dir : {"VBBS/DATA", "VBBS/MAIL"}) sandbox.MakeDirectory(dir);
    for (const auto& [name, bytes] : files) sandbox.WriteFile(name, bytes);
  }

  Files ReadFiles() {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.root())) {
      if (!entry.is_regular_file()) continue;
      std::string name = std::filesystem::relative(entry.path(), sandbox.root()).generic_string();
      files[name] = *sandbox.ReadFile(name);
    }
    return files;
  }

  // Runs sifter /FLAG=P on fresh files, with operation faultAt going wrong
  // (0: none).
  RunResult Run(Fault fault, int faultAt) {
    WriteFiles(InitialFiles());
    sandbox.Enter(sandbox.Host("VBBS"));
    RunResult result;
    testsupport::FaultEnv env(platform::CurrentEnv());
    if (faultAt > 0 && fault == Fault::kFail) {
      env.FailOperation(testsupport::FileOp::kAny, faultAt, kInjected);
    }
    if (faultAt > 0 && fault == Fault::kShort) {
      env.ShortenOperation(testsupport::FileOp::kAny, faultAt, kShortBytes);
    }
    result.exitCode =
        testsupport::RunOnTestScreen(env, &result.screen, [] { return RunSifter({"/FLAG=P"}); });
    // Later screen output must not reach result.screen, which is returned.
    platform::ScreenStartForTesting(nullptr, [] { return -1; });
    result.operations = env.Count(testsupport::FileOp::kAny);
    for (const testsupport::FileOpRecord& op : env.trace()) result.kinds.push_back(op.op);
    result.files = ReadFiles();
    return result;
  }

  std::vector<std::string> CompleteRunLogLines();
  int DesignedOperation(int k) const;
  void CheckEveryOperation(Fault fault);

  int operations = 0;
  std::vector<std::string> blockNames;     // the operations of a complete run
  std::vector<std::string> designedNames;  // and of one record at a time
  testsupport::DriveSandbox sandbox;
};

std::vector<std::string> SplitLines(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "the log ends with a line end";
  return testsupport::CrLfLines(text);
}

// The log's lines come from a complete run; everything else from the model.
std::vector<std::string> RunFaultTest::CompleteRunLogLines() {
  RunResult complete = Run(Fault::kFail, 0);
  EXPECT_EQ(complete.exitCode, 0) << complete.screen;
  std::vector<std::string> logLines = SplitLines(complete.files[kLog]);
  EXPECT_EQ(logLines.size(), 5 + kCandidates.size());
  for (size_t i = 0; i < kCandidates.size() && 5 + i < logLines.size(); ++i) {
    EXPECT_NE(logLines[5 + i].find("Handle of user " + std::to_string(kCandidates[i])),
              std::string::npos);
  }
  logLines.resize(5 + kCandidates.size());

  RunModel model(InitialFiles(), Order::kBlocks, Fault::kFail, 0, logLines);
  model.Run();
  EXPECT_EQ(model.exitCode(), 0);
  EXPECT_EQ(complete.files, model.files());
  EXPECT_EQ(complete.files.count(kUserIndex), 0u);
  EXPECT_EQ(complete.operations, model.operations());
  // Operation by operation, the model's kinds are the run's.
  EXPECT_TRUE(complete.kinds == model.kinds());
  operations = model.operations();
  blockNames = model.names();
  RunModel designed(InitialFiles(), Order::kRecordAtATime, Fault::kFail, 0, logLines);
  designed.Run();
  EXPECT_EQ(designed.files(), model.files());
  designedNames = designed.names();
  return logLines;
}

// The operation of the record-at-a-time order that does what operation k
// of the block order does (1-based): a block read stands for the read of
// its first record, and a record read again by itself for its one read.
int RunFaultTest::DesignedOperation(int k) const {
  const std::string& name = blockNames[static_cast<size_t>(k - 1)];
  auto found = std::find(designedNames.begin(), designedNames.end(), name);
  EXPECT_NE(found, designedNames.end()) << name;
  return static_cast<int>(found - designedNames.begin()) + 1;
}

void RunFaultTest::CheckEveryOperation(Fault fault) {
  std::vector<std::string> logLines = CompleteRunLogLines();
  ASSERT_GT(operations, 100);
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k) + ", " + blockNames[static_cast<size_t>(k - 1)]);
    RunModel model(InitialFiles(), Order::kBlocks, fault, k, logLines);
    model.Run();
    // Whatever the blocks change in the order of operations, the failure
    // ends the run as the same failure would in the designed order.
    RunModel designed(InitialFiles(), Order::kRecordAtATime, fault, DesignedOperation(k), logLines);
    designed.Run();
    EXPECT_EQ(model.exitCode(), designed.exitCode());
    EXPECT_EQ(model.errorLine(), designed.errorLine());
    EXPECT_TRUE(model.files() == designed.files());

    RunResult result = Run(fault, k);
    EXPECT_EQ(result.exitCode, model.exitCode());
    // The run-time error line comes last, after what the screen showed.
    const std::string& line = model.errorLine();
    if (line.empty()) {
      EXPECT_EQ(result.screen.find("Runtime error"), std::string::npos) << result.screen;
    } else {
      EXPECT_TRUE(result.screen.size() >= line.size() &&
                  result.screen.compare(result.screen.size() - line.size(), line.size(), line) == 0)
          << result.screen;
    }
    for (const auto& [name, bytes] : model.files()) {
      auto found = result.files.find(name);
      ASSERT_NE(found, result.files.end()) << name;
      EXPECT_TRUE(found->second == bytes) << name;
    }
    EXPECT_EQ(result.files.size(), model.files().size());
  }
}

TEST_F(RunFaultTest, EveryFailingOperationLeavesTheDesignedState) {
  CheckEveryOperation(Fault::kFail);
}

// A read or write that moves only one byte: a short read stops with 100, a
// short write with 101 after its first byte reached the file.
TEST_F(RunFaultTest, EveryShortReadOrWriteLeavesTheDesignedState) {
  CheckEveryOperation(Fault::kShort);
}

}  // namespace
}  // namespace app
