// The real program on a BBS whose EMAIL.DAT another process cuts short at a
// random moment of a long purge, again and again (the BBS packing its mail,
// say). The scan reads the owners of the mail records from a mapping of the
// file, where touching a page past the new end raises SIGBUS: the program
// must never die of it. Every run ends normally or with the designed stop
// for a record cut short (100), and every message of a user the log names as
// purged that lies wholly before the cut is marked deleted; no other message
// changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>

#include "tests/e2e/long_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// kRuns runs, and more until kStops of them were cut during a scan (40 runs
// see about 16 on an idle machine, fewer on a busy one, where a run takes
// longer too), within kMaxRuns and kStopBudget.
constexpr int kRuns = 40;
constexpr int kStops = 3;
constexpr int kMaxRuns = 200;
constexpr auto kStopBudget = 60s;
constexpr int kFillerMail = 60000;  // messages of users who stay: a long scan

// Waits until the log names `users` purged users (0: until it holds the
// column header, which is written once the user file is open), or the run
// ended; false when neither came within ChildProcess::kPatience.
bool WaitForPurges(const Sandbox& box, BackgroundRun& run, size_t users) {
  Clock::time_point deadline = Clock::now() + ChildProcess::kPatience;
  while (Clock::now() < deadline) {
    std::string log = LogSoFar(box);
    if (log.size() > 200 && (users == 0 || LoggedUsers(log).size() >= users)) return true;
    ChildEnd end;
    if (run.Ended(&end)) return true;
    std::this_thread::sleep_for(100us);
  }
  return false;
}

// A whole run on the BBS as written: how long its pass took, from the
// column header in the log to the end, and how many users it purged.
struct WholePass {
  std::chrono::microseconds time{0};
  size_t candidates = 0;
};

void TimeAWholePass(const Sandbox& box, WholePass* whole) {
  BackgroundRun complete(box, {});
  ASSERT_TRUE(WaitForPurges(box, complete, 0)) << "the pass did not begin\n" << complete.Out();
  Clock::time_point start = Clock::now();
  ChildEnd end = complete.Wait();
  ASSERT_TRUE(end.exitCode == 0) << EndText(end) << "\n" << complete.Out();
  whole->time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  whole->candidates = LoggedUsers(box.Log()).size();
  ASSERT_GT(whole->candidates, 0u);
}

TEST(ShrinkingMailTest, EMailCutAtRandomMomentsOfAPurgeEndsInTheDesignedStop) {
  Sandbox box;
  box.bbs = MakeLongBbs(300, 3, 61);
  // The candidates are every third user; the filler's owners are the others.
  for (int i = 0; i < kFillerMail; ++i) {
    box.bbs.email.push_back(MakeMail(box.bbs, 1 + 3 * (i % 99)));
  }
  const std::string original = FileBytes(box.bbs, "EMAIL.DAT");
  const size_t records = original.size() / bbsfiles::mail::kSize;
  // The journal's syncs would take most of a pass's time here, and the
  // cuts are to come while the scans run.
  box.environment["SIFTER_JOURNAL_SYNC"] = "off";

  // How long a purge takes here, from a whole run: each cut comes a random
  // part of that after a purge has begun, the one after a number of purged
  // users drawn at random. The moments follow the pass, however fast the
  // machine is just then.
  box.Write();
  WholePass whole;
  ASSERT_NO_FATAL_FAILURE(TimeAWholePass(box, &whole));
  const size_t candidates = whole.candidates;
  const auto purgeTime = whole.time / static_cast<int>(candidates);

  std::mt19937 random(1616);
  int stopped = 0;
  int afterTheEnd = 0;  // cuts that came once the run had ended
  int runs = 0;
  const Clock::time_point deadline = Clock::now() + kStopBudget;
  while ((runs < kRuns || stopped < kStops) && runs < kMaxRuns && Clock::now() < deadline) {
    const int run = ++runs;
    // Each run on the BBS as it was, without the last run's log (which
    // would tell the waits below that this run had got that far).
    box.Write();
    fs::remove(box.Host("SIFTER.LOG"));
    size_t purges = random() % (candidates + 1);
    auto delay = std::chrono::microseconds(random() % (purgeTime.count() + 1));
    size_t cut = random() % original.size();
    SCOPED_TRACE("run " + std::to_string(run) + ": EMAIL.DAT cut to " + std::to_string(cut) +
                 " bytes " + std::to_string(delay.count()) + " us after the log named " +
                 std::to_string(purges) + " users");
    BackgroundRun sifter(box, {});
    ASSERT_TRUE(WaitForPurges(box, sifter, purges))
        << "the log named " << LoggedUsers(LogSoFar(box)).size() << " users after "
        << ChildProcess::kPatience.count() << " s\n"
        << sifter.Out();
    std::this_thread::sleep_for(delay);
    ChildEnd early;
    if (sifter.Ended(&early)) ++afterTheEnd;
    fs::resize_file(box.Host("EMAIL.DAT"), cut);
    ChildEnd end = sifter.Wait();
    ASSERT_TRUE(end.Exited()) << EndText(end) << "\n" << sifter.Out();
    if (end.exitCode == 100) {
      ++stopped;
      EXPECT_TRUE(HasRuntimeErrorLine(sifter.Out(), 100)) << sifter.Out();
    } else {
      ASSERT_EQ(end.exitCode, 0) << sifter.Out();
    }

    std::set<int32_t> purged = LoggedUsers(box.Log());
    std::string email = ReadBytes(box.Host("EMAIL.DAT"));
    // The bytes up to the cut are what is checked here. (Whether a message
    // read before the cut and written back after it made the file longer
    // again, as a record-by-record scan's write may, is the next test's.)
    ASSERT_GE(email.size(), cut);
    for (size_t k = 0; (k + 1) * bbsfiles::mail::kSize <= cut; ++k) {
      std::string before = RecordBytes(original, bbsfiles::mail::kSize, k);
      std::string now = RecordBytes(email, bbsfiles::mail::kSize, k);
      int32_t owner = bbsfiles::GetS32(reinterpret_cast<const uint8_t*>(before.data()) +
                                       bbsfiles::mail::kUserNumber);
      if (purged.count(owner)) before.replace(bbsfiles::mail::kDeletedMark, 2, "\x01\x00", 2);
      ASSERT_TRUE(now == before) << "message " << k << " of user " << owner;
    }
  }
  std::cout << "[ cuts     ] " << runs << " runs with EMAIL.DAT cut (" << records << " messages), "
            << stopped << " stopped with 100, " << afterTheEnd
            << " cut after the run had ended; a purge " << purgeTime.count() << " us\n";
  // Most cuts come while a scan of EMAIL.DAT is under way: the test saw the
  // stop, not only cuts between scans.
  EXPECT_GE(stopped, kStops);
}

// A mail file cut short under the run is never lengthened again. Between
// the read of one of a purged user's messages and its write, another process
// cuts EMAIL.DAT short; written back with an ordinary write, the message
// would land past the new end and make the file longer again, with zeros up
// to it. Here every purged user has a dozen messages spread over the file, so
// that a run spends a good part of its time between such a read and its
// write, and the cuts come at random moments of the whole pass. Every run
// must leave EMAIL.DAT exactly as long as the cut made it.
//
// The test runs for kRegrowthBudget or kRegrowthRuns runs, whichever ends
// first; SIFTER_CUT_RUNS=N runs exactly N (for a long stress by hand):
//   SIFTER_CUT_RUNS=600 build/e2e_shrinking_mail_test --gtest_filter='*Lengthened*'
TEST(ShrinkingMailTest, EMailCutUnderTheRunIsNeverLengthenedAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows host writes a message back as any write, which may lengthen it";
#endif
  constexpr int kRegrowthRuns = 400;
  constexpr auto kRegrowthBudget = 20s;
  constexpr int kUsers = 1600;
  constexpr int kMessagesEach = 12;
  Sandbox box;
  box.bbs = MakeBbs(kUsers, 22);
  // Every other user a candidate, its messages spread evenly over EMAIL.DAT
  // among as many of the others'.
  for (int round = 0; round < kMessagesEach; ++round) {
    for (int n = 2; n <= kUsers; n += 2) {
      if (round == 0) MakeCandidate(box.bbs.users[static_cast<size_t>(n - 1)]);
      box.bbs.email.push_back(MakeMail(box.bbs, n));
      box.bbs.email.push_back(MakeMail(box.bbs, n - 1));
    }
  }
  const std::string original = FileBytes(box.bbs, "EMAIL.DAT");
  // The journal's syncs would make each run longer, not the cuts likelier.
  box.environment["SIFTER_JOURNAL_SYNC"] = "off";

  // Each cut comes a random part of a purge's time after the log has named
  // a number of users drawn at random, so that the moments follow the pass
  // however fast the machine is just then.
  box.Write();
  WholePass whole;
  ASSERT_NO_FATAL_FAILURE(TimeAWholePass(box, &whole));
  const size_t candidates = whole.candidates;
  const auto passTime = whole.time;
  const auto purgeTime = passTime / static_cast<int>(candidates);

  int runs = kRegrowthRuns;
  bool budgeted = true;
  if (const char* asked = std::getenv("SIFTER_CUT_RUNS")) {
    runs = std::atoi(asked);
    budgeted = false;
  }
  std::mt19937 random(2222);
  int made = 0;
  int stopped = 0;
  int regrown = 0;
  const Clock::time_point deadline = Clock::now() + kRegrowthBudget;
  while (made < runs && (!budgeted || Clock::now() < deadline)) {
    ++made;
    box.Write();
    fs::remove(box.Host("SIFTER.LOG"));
    size_t purges = random() % (candidates + 1);
    auto delay = std::chrono::microseconds(random() % (purgeTime.count() + 1));
    size_t cut = random() % original.size();
    SCOPED_TRACE("run " + std::to_string(made) + ": EMAIL.DAT cut to " + std::to_string(cut) +
                 " bytes " + std::to_string(delay.count()) + " us after the log named " +
                 std::to_string(purges) + " users");
    BackgroundRun sifter(box, {});
    ASSERT_TRUE(WaitForPurges(box, sifter, purges))
        << "the log named " << LoggedUsers(LogSoFar(box)).size() << " users after "
        << ChildProcess::kPatience.count() << " s\n"
        << sifter.Out();
    std::this_thread::sleep_for(delay);
    fs::resize_file(box.Host("EMAIL.DAT"), cut);
    ChildEnd end = sifter.Wait();
    ASSERT_TRUE(end.Exited()) << EndText(end) << "\n" << sifter.Out();
    ASSERT_TRUE(end.exitCode == 0 || end.exitCode == 100) << sifter.Out();
    if (end.exitCode == 100) ++stopped;
    size_t size = static_cast<size_t>(fs::file_size(box.Host("EMAIL.DAT")));
    if (size != cut) {
      ++regrown;
      ADD_FAILURE() << "EMAIL.DAT is " << size << " bytes long";
    }
  }
  std::cout << "[ cuts     ] " << made << " runs with EMAIL.DAT cut ("
            << original.size() / bbsfiles::mail::kSize << " messages, " << kUsers / 2
            << " users purged), " << stopped << " stopped with 100, " << regrown
            << " lengthened again; a pass " << passTime.count() / 1000 << " ms\n";
  EXPECT_EQ(regrown, 0);
  EXPECT_GE(stopped, 1);
}

}  // namespace
}  // namespace e2e
