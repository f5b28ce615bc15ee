// Runs cut short by failures, and their journals.
//
// Every file operation of a journaled purge run fails in turn (or comes up
// short), and every call to the journal's store (its syncs among them)
// fails in turn (or tears the entry it writes). Each time the run must stop where it stops, and the
// BBS's files must hold exactly what the journal says of them: sifter-undo
// of the run then gives every file back as it was, byte for byte, apart
// from USERFILE.IDX. A journal failure must also stop the run before the
// change its entry was to describe: no user is blanked whose record the
// journal does not hold.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/run.h"
#include "journal/entries.h"
#include "platform/hints.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/drive_sandbox.h"
#include "testsupport/fault_env.h"
#include "testsupport/fault_journal_store.h"
#include "testsupport/memory_journal_store.h"
#include "testsupport/run_stop.h"
#include "testsupport/undo_run.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// Eight users, of whom 2, 5 and 7 are selected by the default options, mail
// for each of them in both files, three voting topics (VOTE3.DAT too short
// for user 7, so that the purge extends it) and a log of an earlier run.
BbsFixture FaultBbs() {
  BbsFixture bbs = MakeBbs(8, 41);
  for (int n : {2, 5, 7}) {
    bbs.users[static_cast<size_t>(n - 1)].uploadK = -1;
    bbs.email.push_back(MakeMail(bbs, n));
    bbs.oneline.push_back(MakeMail(bbs, n));
  }
  bbs.email.push_back(MakeMail(bbs, 5, 1));
  bbs.votes[2].resize(5);
  bbs.oldLog = "the log of an earlier run\r\n";
  return bbs;
}

// The tree without the data folder's index.
std::map<std::string, std::string> WithoutIndex(std::map<std::string, std::string> tree,
                                                const BbsFixture& bbs, const fs::path& root) {
  tree.erase(TreeKey(root, HostPath(bbs, root, "USERFILE.IDX")));
  return tree;
}

struct Outcome {
  int exitCode = 0;
  std::string screen;
  std::vector<std::string> hints;
};

template <typename Env>
Outcome RunJournaled(Env& env, platform::JournalStore& store) {
  Outcome outcome;
  platform::SetHintSource("sifter");  // as sifter's main names it
  outcome.exitCode = RunOnTestScreen(env, &outcome.screen, [&] {
    int code = RunSifter({}, &store);
    outcome.hints = platform::TakeHints();
    return code;
  });
  return outcome;
}

// The users whose record is blanked now.
std::set<int32_t> BlankedUsers(const BbsFixture& bbs, const fs::path& root) {
  std::string users = ReadBytes(HostPath(bbs, root, "USERFILE.DAT"));
  std::set<int32_t> all;
  for (size_t n = 1; n <= bbs.users.size(); ++n) all.insert(static_cast<int32_t>(n));
  std::string purged = ExpectedBytes(bbs, "USERFILE.DAT", all);
  std::set<int32_t> blanked;
  for (size_t n = 1; n <= bbs.users.size(); ++n) {
    if (RecordBytes(users, 1048, n - 1) == RecordBytes(purged, 1048, n - 1)) {
      blanked.insert(static_cast<int32_t>(n));
    }
  }
  return blanked;
}

int JournaledUsers(MemoryJournalStore& store) {
  int users = 0;
  for (const auto& found : journal::DecodeJournal(store.OnlyFile()).entries) {
    if (std::holds_alternative<journal::UserEntry>(found.entry)) ++users;
  }
  return users;
}

// Undoes the store's only run and compares the tree with the one before.
void ExpectUndoneByTheJournal(const BbsFixture& bbs, const fs::path& root,
                              MemoryJournalStore& store,
                              const std::map<std::string, std::string>& before) {
  std::vector<std::string> runs = RunIds(store);
  if (runs.empty()) {
    EXPECT_EQ(WithoutIndex(ReadTree(root), bbs, root), before) << "changed without a journal";
    return;
  }
  ASSERT_EQ(runs.size(), 1u);
  UndoResult undo = RunUndoInProcess({runs[0]}, &store);
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  EXPECT_EQ(WithoutIndex(ReadTree(root), bbs, root), before) << undo.out;
}

struct FileFault {
  const char* name;
  bool shorten;
};

class UndoAfterFileFaultTest : public testing::TestWithParam<FileFault> {};

TEST_P(UndoAfterFileFaultTest, EveryStopIsUndoneByItsJournal) {
  const BbsFixture bbs = FaultBbs();
  int operations = 0;
  {
    DriveSandbox sandbox;
    InstallBbs(bbs, sandbox);
    FaultEnv counting(platform::CurrentEnv());
    MemoryJournalStore store;
    ASSERT_EQ(RunJournaled(counting, store).exitCode, 0);
    operations = counting.Count(FileOp::kAny);
  }
  ASSERT_GT(operations, 50);
  int stops = 0;
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k));
    DriveSandbox sandbox;
    InstallBbs(bbs, sandbox);
    fs::path root = sandbox.root();
    auto before = WithoutIndex(ReadTree(root), bbs, root);
    FaultEnv faulty(platform::CurrentEnv());
    if (GetParam().shorten) {
      faulty.ShortenOperation(FileOp::kAny, k, 1);
    } else {
      faulty.FailOperation(FileOp::kAny, k, 152);
    }
    MemoryJournalStore store;
    Outcome run = RunJournaled(faulty, store);
    if (run.exitCode != 0) ++stops;
    ExpectUndoneByTheJournal(bbs, root, store, before);
    if (HasFailure()) return;
  }
  std::cout << "[ faults   ] " << operations << " operations, " << stops
            << " of them stopped the run; each run undone\n";
}

INSTANTIATE_TEST_SUITE_P(Faults, UndoAfterFileFaultTest,
                         testing::Values(FileFault{"Fail", false}, FileFault{"Shorten", true}),
                         [](const testing::TestParamInfo<FileFault>& info) {
                           return std::string(info.param.name);
                         });

struct JournalFault {
  const char* name;
  bool tear;  // the failing append hands half its bytes to the store first
};

class JournalFaultTest : public testing::TestWithParam<JournalFault> {};

TEST_P(JournalFaultTest, EveryJournalCallFailedInTurnStopsBeforeItsChange) {
  const BbsFixture bbs = FaultBbs();
  int calls = 0;
  int appends = 0;
  {
    DriveSandbox sandbox;
    InstallBbs(bbs, sandbox);
    MemoryJournalStore memory;
    FaultJournalStore counting(memory);
    ASSERT_EQ(RunJournaled(platform::CurrentEnv(), counting).exitCode, 0);
    calls = counting.Count(JournalCall::kAny);
    appends = counting.Count(JournalCall::kAppend);
  }
  for (int k = 1; k <= (GetParam().tear ? appends : calls); ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    DriveSandbox sandbox;
    InstallBbs(bbs, sandbox);
    fs::path root = sandbox.root();
    auto before = WithoutIndex(ReadTree(root), bbs, root);
    MemoryJournalStore memory;
    FaultJournalStore faulty(memory);
    if (GetParam().tear) {
      faulty.TearAppend(k, 7);
    } else {
      faulty.FailCall(JournalCall::kAny, k, {101, "/j/x.journal", "No space left on device"});
    }
    Outcome run = RunJournaled(platform::CurrentEnv(), faulty);
    bool lastTwo = k >= (GetParam().tear ? appends : calls - 1);  // RUN-END and the close
    // The one hint of the failure, then only the run's summary.
    ASSERT_GE(run.hints.size(), 1u);
    for (size_t i = 1; i < run.hints.size(); ++i) {
      EXPECT_TRUE(run.hints[i].starts_with("sifter: purged ") ||
                  run.hints[i].starts_with("sifter: to put "))
          << run.hints[i];
    }
    if (lastTwo) {
      EXPECT_EQ(run.exitCode, 0) << run.screen;
      EXPECT_EQ(run.hints[0].rfind("sifter: can't finish the journal ", 0), 0u) << run.hints[0];
    } else {
      EXPECT_EQ(run.exitCode, 101) << run.screen;
      EXPECT_NE(run.screen.find("Runtime error 101 at 1900:"), std::string::npos) << run.screen;
      EXPECT_NE(run.hints[0].find("No space left on device"), std::string::npos) << run.hints[0];
    }
    // No user blanked without its record in the journal; a user's entry
    // whose sync failed stands for a user not blanked yet.
    int blanked = static_cast<int>(BlankedUsers(bbs, root).size());
    EXPECT_LE(blanked, JournaledUsers(memory));
    EXPECT_GE(blanked, JournaledUsers(memory) - 1);
    ExpectUndoneByTheJournal(bbs, root, memory, before);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalFaultTest,
                         testing::Values(JournalFault{"Fail", false}, JournalFault{"Tear", true}),
                         [](const testing::TestParamInfo<JournalFault>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace app
