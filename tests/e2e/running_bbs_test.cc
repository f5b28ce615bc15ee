// Sifter beside a running BBS. A second process (on Windows a thread of the
// test process, which is not sifter's), with file handles of its own, keeps rewriting the records
// of users Sifter does not purge, appends mail and appends users (who match the purge criteria)
// while a long purge runs: none of its writes is lost, and the appended users are not visited.
// The two are kept side by side by the pass's questions (/PROMPT), answered a batch at a time
// as the BBS gets on with its rounds, so that however the machine schedules them, several rounds
// fall inside the pass. A user file that shrinks under the pass stops it with 100; that case is
// made exact in-process by a file layer that truncates the file after a chosen read.
#include <gtest/gtest.h>

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <iostream>
#include <new>
#include <thread>

#include "app/run.h"
#include "platform/screen.h"
#include "tests/e2e/long_run.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/run_stop.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// --- The other process -------------------------------------------------------

// Version v of a record the BBS rewrites: the user's own record with a new
// handle and a changed uninterpreted byte run (a node updating the user's
// time online, say). Nothing a purge criterion looks at changes.
std::string RewrittenUser(const BbsFixture& bbs, int32_t n, uint32_t v) {
  FixtureUser user = bbs.users[static_cast<size_t>(n - 1)];
  user.handle = "Online " + std::to_string(n) + " v" + std::to_string(v);
  bbsfiles::PutU32(user.raw.bytes.data() + 400, v);
  bbsfiles::UserRecord record = UserRecordOf(user);
  return std::string(record.bytes.begin(), record.bytes.end());
}

// The j-th user who signs up during the run: a candidate of the default
// options all the same.
std::string NewUser(const BbsFixture& bbs, uint32_t j) {
  FixtureUser user = bbs.users[0];
  user.handle = "Newcomer " + std::to_string(j);
  MakeCandidate(user);
  bbsfiles::UserRecord record = UserRecordOf(user);
  return std::string(record.bytes.begin(), record.bytes.end());
}

// The j-th message written during the run, to a user Sifter keeps.
std::string NewMail(const BbsFixture& bbs, int32_t owner, uint32_t j) {
  FixtureMail mail = bbs.email[0];
  mail.userNumber = owner;
  mail.deletedMark = 0;
  bbsfiles::PutU32(mail.raw.bytes.data() + 100, j);
  bbsfiles::MailRecord record = MailRecordOf(mail);
  return std::string(record.bytes.begin(), record.bytes.end());
}

struct WriterCounts {
  uint32_t version = 0;  // the last version written of every rewritten record
  uint32_t mails = 0;
  uint32_t users = 0;
};

#ifdef _WIN32
// The BBS on Windows: a thread of the test process, which is not sifter's,
// with file handles of its own opened as a DOS program under DOSBox opens
// them (the C library's deny-none: reading and writing shared, deleting
// not). It runs until Stop.
struct BbsWriter {
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<uint32_t> rounds{0};  // read by the test as the thread goes
  WriterCounts counts;
  int failure = 0;

  BbsWriter(const Sandbox& box, const std::vector<int32_t>& rewritten) {
    thread = std::thread([this, &box, rewritten] { failure = Run(box, rewritten); });
  }
  ~BbsWriter() {
    stopping = true;
    if (thread.joinable()) thread.join();
  }
  bool Started() const { return thread.joinable(); }
  // The rounds finished so far.
  uint32_t Rounds() const { return rounds; }

  static HANDLE Open(const fs::path& path, DWORD access) {
    return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  static bool WriteAt(HANDLE file, const std::string& bytes, int64_t at) {
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n,
                     at < 0 ? nullptr : &where) &&
           n == bytes.size();
  }

  int Run(const Sandbox& box, const std::vector<int32_t>& rewritten) {
    HANDLE users = Open(box.Host("USERFILE.DAT"), GENERIC_READ | GENERIC_WRITE);
    HANDLE appendUsers = Open(box.Host("USERFILE.DAT"), FILE_APPEND_DATA);
    HANDLE appendMail = Open(box.Host("EMAIL.DAT"), FILE_APPEND_DATA);
    int result = 0;
    if (users == INVALID_HANDLE_VALUE || appendUsers == INVALID_HANDLE_VALUE ||
        appendMail == INVALID_HANDLE_VALUE) {
      result = 3;
    }
    while (result == 0 && !stopping) {
      ++counts.version;
      for (int32_t n : rewritten) {
        std::string record = RewrittenUser(box.bbs, n, counts.version);
        if (!WriteAt(users, record, int64_t{n - 1} * bbsfiles::user::kSize)) result = 4;
      }
      std::string mail = NewMail(box.bbs, rewritten[counts.mails % rewritten.size()], counts.mails);
      if (result == 0 && !WriteAt(appendMail, mail, -1)) result = 5;
      ++counts.mails;
      if (counts.version % 4 == 0) {
        std::string user = NewUser(box.bbs, counts.users);
        if (result == 0 && !WriteAt(appendUsers, user, -1)) result = 6;
        ++counts.users;
      }
      rounds = counts.version;
      std::this_thread::sleep_for(300us);
    }
    for (HANDLE file : {users, appendUsers, appendMail}) {
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    return result;
  }

  // Stops the thread after its current round; its counts, and in *failure
  // 0 or the step that failed.
  WriterCounts Stop(int* failure) {
    stopping = true;
    thread.join();
    *failure = this->failure;
    return counts;
  }
};
#else
// Forks the BBS process. It runs until a byte arrives on its stop pipe,
// then reports its counts on the result pipe and ends; the rounds it has
// finished it keeps in memory it shares with the test.
struct BbsWriter {
  pid_t pid = -1;
  int stop = -1;
  int result = -1;
  std::atomic<uint32_t>* rounds = nullptr;

  BbsWriter(const Sandbox& box, const std::vector<int32_t>& rewritten) {
    std::string userPath = box.Host("USERFILE.DAT").string();
    std::string emailPath = box.Host("EMAIL.DAT").string();
    void* shared =
        mmap(nullptr, sizeof *rounds, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    rounds = new (shared) std::atomic<uint32_t>(0);
    int stopPipe[2], resultPipe[2];
    if (pipe(stopPipe) != 0 || pipe(resultPipe) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(stopPipe[1]);
      close(resultPipe[0]);
      fcntl(stopPipe[0], F_SETFL, O_NONBLOCK);
      int users = open(userPath.c_str(), O_RDWR);
      int appendUsers = open(userPath.c_str(), O_WRONLY | O_APPEND);
      int appendMail = open(emailPath.c_str(), O_WRONLY | O_APPEND);
      if (users < 0 || appendUsers < 0 || appendMail < 0) _exit(3);
      WriterCounts counts;
      char byte;
      while (read(stopPipe[0], &byte, 1) != 1) {
        ++counts.version;
        for (int32_t n : rewritten) {
          std::string record = RewrittenUser(box.bbs, n, counts.version);
          off_t at = static_cast<off_t>(n - 1) * bbsfiles::user::kSize;
          if (pwrite(users, record.data(), record.size(), at) != ssize_t(record.size())) _exit(4);
        }
        std::string mail =
            NewMail(box.bbs, rewritten[counts.mails % rewritten.size()], counts.mails);
        if (write(appendMail, mail.data(), mail.size()) != ssize_t(mail.size())) _exit(5);
        ++counts.mails;
        if (counts.version % 4 == 0) {
          std::string user = NewUser(box.bbs, counts.users);
          if (write(appendUsers, user.data(), user.size()) != ssize_t(user.size())) _exit(6);
          ++counts.users;
        }
        rounds->store(counts.version);
        usleep(300);
      }
      if (write(resultPipe[1], &counts, sizeof counts) != sizeof counts) _exit(7);
      _exit(0);
    }
    close(stopPipe[0]);
    close(resultPipe[1]);
    stop = stopPipe[1];
    result = resultPipe[0];
  }
  ~BbsWriter() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (stop >= 0) close(stop);
    if (result >= 0) close(result);
    if (rounds != nullptr) munmap(rounds, sizeof *rounds);
  }

  bool Started() const { return pid > 0; }
  // The rounds finished so far.
  uint32_t Rounds() const { return rounds->load(); }

  // Stops the process after its current round; its counts, and in *failure
  // 0 or how it failed (its wait status; -1 when its counts did not come
  // within ChildProcess::kPatience).
  WriterCounts Stop(int* failure) {
    WriterCounts counts;
    pollfd ready = {result, POLLIN, 0};
    int patience = static_cast<int>(ChildProcess::kPatience.count() * 1000);
    if (write(stop, "x", 1) != 1 || poll(&ready, 1, patience) != 1 ||
        read(result, &counts, sizeof counts) != sizeof counts) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
      *failure = -1;
      return WriterCounts{};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    *failure = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : status;
    return counts;
  }
};

#endif

// Waits until the BBS has finished `rounds` rounds: false when it had not
// within ChildProcess::kPatience.
bool WaitForRounds(const BbsWriter& writer, uint32_t rounds) {
  auto deadline = std::chrono::steady_clock::now() + ChildProcess::kPatience;
  while (writer.Rounds() < rounds) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100us);
  }
  return true;
}

// The batches of answers: each but the last comes once the BBS has
// finished one more round, so at least kBatches - 1 rounds (a user appended
// every fourth) fall inside the pass, spread over it. Before the last the
// BBS stops: a record of its that sifter wrote back from a copy read before
// the BBS's last round is then not written again, and shows.
constexpr uint32_t kBatches = 9;

TEST(RunningBbsTest, NoWriteOfTheBbsIsLostAndNewcomersAreNotVisited) {
  Sandbox box;
  box.bbs = MakeLongBbs(900, 3, 71);
  box.Write();
  const BbsFixture& bbs = box.bbs;
  std::set<int32_t> candidates = Candidates(bbs);
  // Users the BBS keeps busy: every third non-candidate, all over the file.
  std::vector<int32_t> rewritten;
  for (int32_t n = 1; n <= static_cast<int32_t>(bbs.users.size()); n += 3) {
    if (candidates.count(n) == 0) rewritten.push_back(n);
  }

  BackgroundRun sifter(box, {"/PROMPT"}, true);
  // The BBS starts writing once the pass has counted the users (the column
  // header is logged after that), so every newcomer comes after the count.
  ASSERT_TRUE(WaitForLog(box, sifter))
      << "the pass did not begin: the log holds " << LogSoFar(box).size() << " bytes\n"
      << sifter.Out();
  BbsWriter writer(box, rewritten);
  ASSERT_TRUE(writer.Started());
  size_t answered = 0;
  WriterCounts counts;
  int writerFailure = 0;
  for (uint32_t batch = 1; batch <= kBatches; ++batch) {
    if (batch < kBatches) {
      ASSERT_TRUE(WaitForRounds(writer, batch))
          << "the BBS finished " << writer.Rounds() << " rounds in "
          << ChildProcess::kPatience.count() << " s, before batch " << batch << " of answers";
    } else {
      counts = writer.Stop(&writerFailure);
      ASSERT_EQ(writerFailure, 0);
    }
    size_t upTo = candidates.size() * batch / kBatches;
    ASSERT_TRUE(sifter.Type(std::string(upTo - answered, 'y')))
        << "sifter took " << answered << " answers of " << candidates.size() << "\n"
        << sifter.Out();
    answered = upTo;
  }
  // A newcomer visited would find no answer: the end of the input, a break.
  sifter.child.CloseInput();
  ChildEnd sifterEnd = sifter.Wait();

  ASSERT_TRUE(sifterEnd.Exited()) << EndText(sifterEnd);
  EXPECT_EQ(sifterEnd.exitCode, 0) << sifter.Out();
  // The two ran side by side: a round of the BBS before each batch of
  // answers but the last, newcomers among them.
  EXPECT_GE(counts.version, kBatches - 1);
  EXPECT_GE(counts.users, (kBatches - 1) / 4);

  std::vector<int32_t> purged(candidates.begin(), candidates.end());
  EXPECT_EQ(box.Log(), PassLog(bbs, purged));

  std::string users = ExpectedBytes(bbs, "USERFILE.DAT", candidates);
  for (int32_t n : rewritten) {
    users.replace(static_cast<size_t>(n - 1) * bbsfiles::user::kSize, bbsfiles::user::kSize,
                  RewrittenUser(bbs, n, counts.version));
  }
  for (uint32_t j = 0; j < counts.users; ++j) users += NewUser(bbs, j);
  std::string email = ExpectedBytes(bbs, "EMAIL.DAT", candidates);
  for (uint32_t j = 0; j < counts.mails; ++j) {
    email += NewMail(bbs, rewritten[j % rewritten.size()], j);
  }
  auto expected = box.TreeAfterPass(candidates);
  expected[TreeKey(box.root(), box.Host("USERFILE.DAT"))] = users;
  expected[TreeKey(box.root(), box.Host("EMAIL.DAT"))] = email;
  auto tree = box.TreeWithoutLog();
  EXPECT_TRUE(tree == expected);
  if (tree != expected) {
    for (const auto& [key, bytes] : expected) {
      EXPECT_TRUE(tree[key] == bytes) << key << " differs";
    }
  }
  std::cout << "[ bbs      ] " << counts.version << " rounds of " << rewritten.size()
            << " rewritten records, " << counts.mails << " messages and " << counts.users
            << " users appended during the pass; none lost, no newcomer visited\n";
}

// --- A user file that shrinks under the pass -------------------------------

// Cuts USERFILE.DAT on the host to `keep` records right after its
// `afterRead`-th record read.
class ShrinkingUserFileEnv : public testsupport::FaultEnv {
 public:
  ShrinkingUserFileEnv(platform::Env& host, fs::path hostPath, int afterRead, size_t keep)
      : FaultEnv(host), hostPath_(std::move(hostPath)), afterRead_(afterRead), keep_(keep) {}

  int Read(platform::FileHandle handle, void* buffer, size_t count, size_t* got) override {
    int result = FaultEnv::Read(handle, buffer, count, got);
    if (trace().back().path.ends_with("USERFILE.DAT") && ++reads_ == afterRead_) {
      fs::resize_file(hostPath_, keep_ * bbsfiles::user::kSize);
    }
    return result;
  }

 private:
  fs::path hostPath_;
  int afterRead_;
  size_t keep_;
  int reads_ = 0;
};

TEST(RunningBbsTest, AUserFileShrinkingUnderThePassStopsItWith100) {
  testsupport::DriveSandbox sandbox;
  fs::path root = sandbox.root();
  BbsFixture bbs = MakeBbs(6, 72);
  MakeCandidate(bbs.users[1]);
  MakeCandidate(bbs.users[4]);
  InstallBbs(bbs, sandbox);

  // The BBS cuts the file to three records after user 3 was read: user 2
  // is purged by then, user 4's record is missing.
  fs::path userFile = HostPath(bbs, root, "USERFILE.DAT");
  ShrinkingUserFileEnv env(platform::CurrentEnv(), userFile, 3, 3);
  std::string screen;
  int code = testsupport::RunOnTestScreen(env, &screen, [] { return app::RunSifter({}); });

  EXPECT_EQ(code, 100) << screen;
  EXPECT_TRUE(HasRuntimeErrorLine(screen, 100)) << screen;
  auto expected = ExpectedTree(bbs, root, {2});
  std::string userKey = TreeKey(root, userFile);
  expected[userKey] = expected[userKey].substr(0, 3 * bbsfiles::user::kSize);
  std::string logKey = TreeKey(root, HostPath(bbs, root, "SIFTER.LOG"));
  auto tree = ReadTree(root);
  EXPECT_EQ(tree[logKey], PassLog(bbs, {2}));
  tree.erase(logKey);
  EXPECT_TRUE(tree == expected);  // USERFILE.IDX stays
}

}  // namespace
}  // namespace e2e

#ifdef _WIN32
namespace e2e {
namespace {

// --- Share modes: the BBS holds its files open -----------------------------

// Every file of the BBS held open by another process (this test's, which is
// not sifter's) for reading and writing, as a DOS BBS under DOSBox holds
// them: the C library's deny-none, which shares reading and writing but not
// deleting. USERFILE.IDX is held too when `index` says so, with delete
// sharing when `indexDeletable`.
struct HeldFiles {
  std::vector<HANDLE> handles;
  HeldFiles(const Sandbox& box, bool index, bool indexDeletable) {
    std::vector<std::string> names = {"SYSPATHS.CFG", "USERFILE.DAT", "EMAIL.DAT", "ONELINE.DAT",
                                      "VOTE.CFG"};
    for (int32_t k = 1; k <= box.bbs.voteTopics; ++k) {
      names.push_back("VOTE" + std::to_string(k) + ".DAT");
    }
    if (index) names.push_back("USERFILE.IDX");
    for (const std::string& name : names) {
      DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      if (name == "USERFILE.IDX" && indexDeletable) share |= FILE_SHARE_DELETE;
      HANDLE file = CreateFileW(box.Host(name).wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(file, INVALID_HANDLE_VALUE) << name;
      if (file != INVALID_HANDLE_VALUE) handles.push_back(file);
    }
  }
  ~HeldFiles() {
    for (HANDLE file : handles) CloseHandle(file);
  }
};

struct ShareCase {
  const char* name;
  bool index;           // USERFILE.IDX held open too
  bool indexDeletable;  // with delete sharing
  int exitCode;
};

class ShareModeTest : public testing::TestWithParam<ShareCase> {};

TEST_P(ShareModeTest, FilesTheBbsHoldsOpenStopNoPurge) {
  const ShareCase& c = GetParam();
  Sandbox box;
  box.bbs = MakeBbs(6, 75);
  MakeCandidate(box.bbs.users[1]);
  MakeCandidate(box.bbs.users[4]);
  box.bbs.email.push_back(MakeMail(box.bbs, 2));
  box.bbs.oneline.push_back(MakeMail(box.bbs, 5));
  box.Write();
  RunResult run;
  {
    HeldFiles held(box, c.index, c.indexDeletable);
    ASSERT_FALSE(HasFailure());
    run = box.Run({});
  }

  EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
  EXPECT_EQ(box.Log(), PassLog(box.bbs, {2, 5}));
  auto expected = box.TreeAfterPass({2, 5});
  if (c.exitCode == 32) {
    // Every user purged; the index the BBS holds stays, and the run-time
    // error stop names the delete.
    EXPECT_TRUE(HasRuntimeErrorLine(run.out, 32)) << run.out;
    expected[TreeKey(box.root(), box.Host("USERFILE.IDX"))] = FileBytes(box.bbs, "USERFILE.IDX");
  } else {
    EXPECT_EQ(run.out, PassScreen(box.bbs, {2, 5}));
  }
  EXPECT_TRUE(SameTree(box.TreeWithoutLog(), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ShareModeTest,
    testing::Values(ShareCase{"DataFilesHeld", false, false, 0},
                    ShareCase{"IndexHeldWithDeleteSharing", true, true, 0},
                    // DOS's "another process holds the file in a sharing mode
                    // that excludes this": 32, at the very end of the pass.
                    ShareCase{"IndexHeldWithoutDeleteSharing", true, false, 32}),
    [](const testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
#endif
