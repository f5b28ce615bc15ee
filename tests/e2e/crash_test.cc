// The real program killed (SIGKILL, no chance to tidy up) at random moments
// of a long purge, again and again on the same files, as a sysop whose
// machine keeps failing would rerun it. After every kill: no record is
// torn, every blanked user's line reached the log before its record
// changed, and at most one more user is left half purged. Reruns finish the
// purge; the users cut short after their record was blanked are finished
// only by a run that selects blanked records (/MINSEC=0 /MAXSEC=0 with a
// criterion the blanked record still meets).
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include "tests/e2e/long_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kMaxKills = 40;
constexpr auto kKillBudget = 15s;
constexpr uint32_t kSeed = 20261224;

TEST(CrashTest, KillsAtRandomMomentsLoseNothingAndRerunsFinishThePurge) {
  Sandbox box;
  // Kills, not power cuts: what a killed run handed to the host stays, and
  // the journal's syncs would only slow the runs (a whole one must end
  // within its time limit, also under Wine on a loaded machine).
  box.environment["SIFTER_JOURNAL_SYNC"] = "off";
  box.bbs = MakeLongBbs(1500, 3, 51);
  box.Write();
  const std::set<int32_t> candidates = Candidates(box.bbs);
  std::mt19937 random(kSeed);
  // Early kills land in the start-up and the first purges; later ones
  // anywhere in a run that gets shorter as fewer candidates are left.
  std::uniform_int_distribution<int> delayUs(0, 25000);

  std::set<int32_t> everLogged;
  size_t kills = 0;
  size_t finishedEarly = 0;
  size_t halfDone = 0;
  size_t blankedByKilledRuns = 0;
  auto start = Clock::now();
  while (kills < kMaxKills && Clock::now() - start < kKillBudget) {
    SCOPED_TRACE("after kill " + std::to_string(kills + 1));
    {
      BackgroundRun run(box, {});
      std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
      ChildEnd end;
      if (run.Ended(&end)) {
        ++finishedEarly;
      } else {
        run.Kill();
        run.Wait();
        ++kills;
      }
    }
    // Each run replaces the log, so its lines are collected before the next.
    std::set<int32_t> logged = LoggedUsers(LogSoFar(box));
    everLogged.insert(logged.begin(), logged.end());
    PurgeState state = InspectPurges(box);
    ASSERT_TRUE(state.faults.empty()) << testing::PrintToString(state.faults);
    for (int32_t n : state.blanked) {
      ASSERT_TRUE(everLogged.count(n) != 0) << "user " << n << " blanked without its log line";
      ASSERT_TRUE(candidates.count(n) != 0) << "user " << n << " is no candidate";
    }
    // A kill cuts at most the one purge under way.
    ASSERT_LE(state.incomplete.size(), halfDone + 1);
    halfDone = state.incomplete.size();
    blankedByKilledRuns = state.blanked.size();
    if (state.blanked == candidates) break;
  }

  // A rerun with the same options purges every candidate not yet blanked
  // and removes the index; the half-done users stay half done.
  RunResult rerun = box.Run({});
  ASSERT_EQ(rerun.exitCode, 0) << rerun.out;
  PurgeState afterRerun = InspectPurges(box);
  EXPECT_TRUE(afterRerun.faults.empty()) << testing::PrintToString(afterRerun.faults);
  EXPECT_EQ(afterRerun.blanked, candidates);
  EXPECT_EQ(afterRerun.incomplete.size(), halfDone);
  EXPECT_FALSE(fs::exists(box.Host("USERFILE.IDX")));

  // Blanked records have security level 0 and keep their negative upload
  // count: a run over level 0 alone finishes their mail and votes.
  RunResult finish = box.Run({"/MINSEC=0", "/MAXSEC=0"});
  ASSERT_EQ(finish.exitCode, 0) << finish.out;
  EXPECT_EQ(LoggedUsers(box.Log()), candidates);
  EXPECT_TRUE(box.TreeWithoutLog() == box.TreeAfterPass(candidates));

  std::cout << "[ crash    ] " << kills << " kills, " << finishedEarly
            << " runs ended before their kill; " << blankedByKilledRuns << " of "
            << candidates.size() << " candidates blanked by killed runs, " << halfDone
            << " of them left half purged; every state consistent\n";
}

}  // namespace
}  // namespace e2e
