// A whole purge run with one file operation failing, for every operation of
// the run in turn. Each time the files must hold exactly the half-done state
// that the designed order of operations leaves at that point. The expected
// state comes from a model that replays that order on the files' bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/run.h"
#include "bbsfiles/records.h"
#include "bbsfiles/runtime_error.h"
#include "platform/screen_testing.h"
#include "purge/mail_scan.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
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
    bbsfiles::UserRecord user;
    std::string bytes = Patterned(1048, static_cast<int>(i) + 1);
    std::copy(bytes.begin(), bytes.end(), user.bytes.begin());
    uint8_t* p = user.bytes.data();
    bbsfiles::PutText(p, 40, "Handle of user " + std::to_string(i + 1));
    bbsfiles::PutText(p + bbsfiles::user::kFlags, 26, kUsers[i].flags);
    bbsfiles::PutS16(p + bbsfiles::user::kSecurityLevel, kUsers[i].securityLevel);
    bbsfiles::PutText(p + bbsfiles::user::kLastOnText, 6, "010295");
    bbsfiles::PutS32(p + bbsfiles::user::kCallCount, 10);
    bbsfiles::PutS32(p + bbsfiles::user::kPostCount, 3);
    bbsfiles::PutS32(p + bbsfiles::user::kUploadK, 50);
    bbsfiles::PutS32(p + bbsfiles::user::kDownloadK, 200);
    users.append(user.bytes.begin(), user.bytes.end());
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

// --- The model: the designed order of file operations ------------------------

// How the chosen operation goes wrong: it fails with kInjected, or, for a
// read or a write, it moves only kShortBytes bytes.
enum class Fault { kFail, kShort };
constexpr size_t kShortBytes = 1;

struct ModelStop {
  int exitCode;
  std::string errorLine;  // with its line end; empty for the program's own stops
};

class RunModel {
 public:
  RunModel(Files files, Fault fault, int faultAt, std::vector<std::string> logLines)
      : files_(std::move(files)),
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

 private:
  [[noreturn]] void Stop(int code, FileRole role, FileStep step) {
    throw ModelStop{code, bbsfiles::RuntimeErrorLine(code, role, step) + "\r\n"};
  }

  bool IsFaultNow() { return ++count_ == faultAt_; }

  // A tested operation of size bytes (reads and writes). The failing one
  // stops the run; with short operations, a short read stops with 100, and
  // true tells that this write is the one that comes up short.
  bool Operation(FileRole role, FileStep step, size_t size = 0, bool write = false) {
    if (!IsFaultNow()) return false;
    if (fault_ == Fault::kFail) Stop(kInjected, role, step);
    if (size <= kShortBytes) return false;
    if (step == FileStep::kRead) Stop(100, role, step);
    return write;
  }
  void Step(FileRole role, FileStep step) { Operation(role, step); }
  void Read(FileRole role, size_t size) { Operation(role, FileStep::kRead, size); }

  // A record written at byte position at: all of it, or only its first bytes
  // when the write comes up short, and then the run stops with 101.
  void Write(FileRole role, const std::string& name, size_t at, const std::string& record) {
    bool cut = Operation(role, FileStep::kWrite, record.size(), true);
    std::string lands = cut ? record.substr(0, kShortBytes) : record;
    std::string& file = files_[name];
    if (file.size() < at + lands.size()) file.resize(at + lands.size(), '\0');
    file.replace(at, lands.size(), lands);
    if (cut) Stop(101, role, FileStep::kWrite);
  }

  // The file search: the candidates in order, each with whether it exists. A
  // failing attribute query is a miss.
  bool Find(const std::vector<bool>& exists) {
    for (bool candidate : exists) {
      if (!(IsFaultNow() && fault_ == Fault::kFail) && candidate) return true;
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
    bool cut = Operation(FileRole::kLog, step, logBuffer_.size(), true);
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
    Step(FileRole::kUserFile, FileStep::kSeekForWrite);
    Write(FileRole::kUserFile, kUserFile, at, user);
  }

  // The scan reads blocks of records; each of the user's records in a block
  // is then read again by itself, marked and written. Wherever it stops, the
  // user's records before the one whose operation failed are marked, and
  // none after it: the state a record-by-record scan leaves at that record.
  void MarkMail(const std::string& name, FileRole role, const std::vector<int32_t>& owners, int n) {
    Step(role, FileStep::kOpen);
    Step(role, FileStep::kSize);
    const size_t block = purge::kMailBlockRecords;
    for (size_t first = 0; first < owners.size(); first += block) {
      size_t last = std::min(first + block, owners.size());
      Step(role, FileStep::kSeekForRead);
      Read(role, (last - first) * 582);
      for (size_t i = first; i < last; ++i) {
        if (owners[i] != n) continue;
        Step(role, FileStep::kSeekForRead);
        Read(role, 582);
        std::string record = files_[name].substr(i * 582, 582);
        record.replace(332, 2, std::string("\x01\x00", 2));
        Step(role, FileStep::kSeekForWrite);
        Write(role, name, i * 582, record);
      }
    }
    Step(role, FileStep::kClose);
  }

  void ClearVotes(int n) {
    Step(FileRole::kVoteConfig, FileStep::kOpen);
    Step(FileRole::kVoteConfig, FileStep::kSize);
    for (int k = 1; k <= kVoteTopics; ++k) {
      Step(FileRole::kVoteData, FileStep::kOpen);
      Step(FileRole::kVoteData, FileStep::kSeekForWrite);
      Write(FileRole::kVoteData, VoteFile(k), static_cast<size_t>(n - 1) * 2, std::string(2, '\0'));
      Step(FileRole::kVoteData, FileStep::kClose);
    }
    Step(FileRole::kVoteConfig, FileStep::kClose);
  }

  void Sequence() {
    // SYSPATHS.CFG: the bare name, then ".\SYSPATHS.CFG"; both are the file.
    ASSERT_TRUE(Find({true, true}));
    Step(FileRole::kSysPaths, FileStep::kOpen);
    Step(FileRole::kSysPaths, FileStep::kSeekForRead);
    Read(FileRole::kSysPaths, 360);
    Step(FileRole::kSysPaths, FileStep::kClose);

    Step(FileRole::kLog, FileStep::kCreate);
    files_[kLog] = "";
    logOpen_ = true;
    for (int i = 0; i < 3; ++i) LogAppend(logLines_[i] + "\r\n");

    // USERFILE.DAT: not in the current directory, then the data directory's.
    if (!Find({false, true})) throw ModelStop{0, ""};
    Step(FileRole::kUserFile, FileStep::kOpen);
    Step(FileRole::kUserFile, FileStep::kSize);
    for (int i = 3; i < 5; ++i) LogAppend(logLines_[i] + "\r\n");

    size_t logged = 5;
    for (int n = 1; n <= static_cast<int>(kUsers.size()); ++n) {
      Step(FileRole::kUserFile, FileStep::kSeekForRead);
      Read(FileRole::kUserFile, 1048);
      if (std::find(kCandidates.begin(), kCandidates.end(), n) == kCandidates.end()) continue;
      LogAppend(logLines_[logged++] + "\r\n");
      LogWriteBuffer(FileStep::kFlush);  // handed to the host before the record changes
      PurgeUserRecord(n);
      MarkMail(kEmail, FileRole::kEmail, kEmailOwners, n);
      MarkMail(kOneLine, FileRole::kOneLine, kOneLineOwners, n);
      ClearVotes(n);
    }
    Step(FileRole::kUserFile, FileStep::kClose);

    if (Find({false, true})) {
      Step(FileRole::kUserIndex, FileStep::kDelete);
      files_.erase(kUserIndex);
    }

    LogWriteBuffer(FileStep::kCloseFlush);
    logOpen_ = false;
    Step(FileRole::kLog, FileStep::kClose);
  }

  Files files_;
  Fault fault_;
  int faultAt_;
  std::vector<std::string> logLines_;
  int count_ = 0;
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
};

class RunFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { sandbox.MapDrive('C', sandbox.root()); }

  void WriteFiles(const Files& files) {
    std::filesystem::remove_all(sandbox.Host("VBBS"));
    for (const char* dir : {"VBBS/DATA", "VBBS/MAIL"}) sandbox.MakeDirectory(dir);
    for (const auto& [name, bytes] : files) sandbox.WriteFile(name, bytes);
  }

  Files ReadFiles() {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.root())) {
      if (!entry.is_regular_file()) continue;
      std::string name = std::filesystem::relative(entry.path(), sandbox.root()).string();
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
    result.files = ReadFiles();
    return result;
  }

  std::vector<std::string> CompleteRunLogLines();
  void CheckEveryOperation(Fault fault);

  int operations = 0;
  testsupport::DriveSandbox sandbox;
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the log ends with a line end";
  return lines;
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

  RunModel model(InitialFiles(), Fault::kFail, 0, logLines);
  model.Run();
  EXPECT_EQ(model.exitCode(), 0);
  EXPECT_EQ(complete.files, model.files());
  EXPECT_EQ(complete.files.count(kUserIndex), 0u);
  EXPECT_EQ(complete.operations, model.operations());
  operations = model.operations();
  return logLines;
}

void RunFaultTest::CheckEveryOperation(Fault fault) {
  std::vector<std::string> logLines = CompleteRunLogLines();
  ASSERT_GT(operations, 100);
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    RunModel model(InitialFiles(), fault, k, logLines);
    model.Run();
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
