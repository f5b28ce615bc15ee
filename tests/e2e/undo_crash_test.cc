// The real program killed at random moments of a long purge, each time on
// the BBS as it was: SIGKILL or TerminateProcess (no chance to tidy up: a
// crash, a power cut of the process), and now and then the operator's break
// (SIGINT; on Windows see below). After
// each, sifter-undo of the run gives every file back byte for byte, apart
// from USERFILE.IDX; a run killed before its journal existed has changed
// nothing at all.
//
// The moments are drawn from a seeded engine over the length of a whole
// run, measured first. SIFTER_UNDO_CRASH_KILLS sets how many runs are cut
// (default: as many as fit in SIFTER_UNDO_CRASH_SECONDS, 20 by default).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <regex>
#include <thread>

#include "tests/e2e/long_run.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// The users the run's journal holds, from sifter-undo's first line.
int JournaledUsers(const std::string& out) {
  std::smatch match;
  if (!std::regex_search(out, match, std::regex(": (\\d+) users? purged"))) return -1;
  return std::stoi(match[1]);
}

TEST(UndoCrashTest, EveryRunCutShortIsUndoneByItsJournal) {
  const int kills = EnvNumber("SIFTER_UNDO_CRASH_KILLS", 0);
  const auto budget = std::chrono::seconds(EnvNumber("SIFTER_UNDO_CRASH_SECONDS", 20));
  Sandbox box;
  box.bbs = MakeLongBbs(1500, 3, 61);
  box.bbs.oldLog = "the log of the run before\r\n";
  box.Write();
  const auto pristine = ReadTree(box.root());
  auto withoutIndex = [&](std::map<std::string, std::string> tree) {
    tree.erase(TreeKey(box.root(), box.Host("USERFILE.IDX")));
    return tree;
  };
  const auto pristineWithoutIndex = withoutIndex(pristine);

  // Puts the BBS back after a run and forgets the run's journal.
  auto undoAndForget = [&](const std::string& run, std::string* out) {
    RunResult undo = box.Undo({run});
    *out = undo.out;
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_TRUE(SameTree(withoutIndex(ReadTree(box.root())), pristineWithoutIndex)) << undo.out;
    RunResult forget = box.Undo({"--forget", run});
    EXPECT_EQ(forget.exitCode, 0) << forget.err;
    box.Write();
  };

  // A whole run, timed.
  auto started = Clock::now();
  {
    BackgroundRun run(box, {});
    ChildEnd end = run.Wait();
    ASSERT_EQ(end.exitCode, 0) << run.Out();
  }
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  std::vector<std::string> runs = box.JournalRuns();
  ASSERT_EQ(runs.size(), 1u);
  std::string out;
  undoAndForget(runs[0], &out);
  const int candidates = JournaledUsers(out);
  ASSERT_GT(candidates, 100);

  std::mt19937 random(20261224);
  std::uniform_int_distribution<int64_t> moment(0, whole.count());
  int cut = 0, breaks = 0, beforeJournal = 0, finished = 0, halfway = 0;
  auto start = Clock::now();
  while (kills > 0 ? cut < kills : Clock::now() - start < budget) {
    SCOPED_TRACE("run " + std::to_string(cut + finished + 1));
#ifdef _WIN32
    // A console control event reaches no child of a test without a console
    // of its own (under ctest and Wine): every cut is TerminateProcess, and
    // the break followed by the undo is tests/wine/console_test.cc's.
    bool isBreak = false;
#else
    bool isBreak = (cut + finished) % 10 == 9;
#endif
    {
      BackgroundRun run(box, {});
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ChildEnd end;
      if (run.Ended(&end)) {
        ++finished;
      } else {
        if (isBreak) {
          run.Break();
        } else {
          run.Kill();
        }
        run.Wait();
        ++cut;
        if (isBreak) ++breaks;
      }
    }
    runs = box.JournalRuns();
    if (runs.empty()) {
      ++beforeJournal;
      ASSERT_TRUE(SameTree(ReadTree(box.root()), pristine)) << "changed without a journal";
      continue;
    }
    ASSERT_EQ(runs.size(), 1u);
    undoAndForget(runs[0], &out);
    int users = JournaledUsers(out);
    if (users > 0 && users < candidates) ++halfway;
    if (HasFailure()) return;
  }
  std::cout << "[ crash    ] whole run " << whole.count() / 1000 << " ms, " << candidates
            << " users; " << cut << " runs cut (" << breaks
            << " by the break, the rest by a kill), " << beforeJournal
            << " of them before the journal was made, " << halfway << " in the middle of the pass; "
            << finished << " ran to their end first; every run undone to the BBS as it was\n";
}

}  // namespace
}  // namespace e2e
