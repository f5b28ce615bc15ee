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
#include <iostream>
#include <random>
#include <thread>

#include "tests/e2e/long_run.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 40;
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

TEST(ShrinkingMailTest, EMailCutAtRandomMomentsOfAPurgeEndsInTheDesignedStop) {
  Sandbox box;
  box.bbs = MakeLongBbs(300, 3, 61);
  // The candidates are every third user; the filler's owners are the others.
  for (int i = 0; i < kFillerMail; ++i) {
    box.bbs.email.push_back(MakeMail(box.bbs, 1 + 3 * (i % 99)));
  }
  const std::string original = FileBytes(box.bbs, "EMAIL.DAT");
  const size_t records = original.size() / bbsfiles::mail::kSize;

  // How long a purge takes here, from a whole run: each cut comes a random
  // part of that after a purge has begun, the one after a number of purged
  // users drawn at random. The moments follow the pass, however fast the
  // machine is just then.
  box.Write();
  Clock::time_point start;
  size_t candidates = 0;
  {
    BackgroundRun complete(box, {});
    ASSERT_TRUE(WaitForPurges(box, complete, 0)) << "the pass did not begin\n" << complete.Out();
    start = Clock::now();
    ChildEnd end = complete.Wait();
    ASSERT_TRUE(end.exitCode == 0) << EndText(end) << "\n" << complete.Out();
    candidates = LoggedUsers(box.Log()).size();
    ASSERT_GT(candidates, 0u);
  }
  const auto purgeTime = std::chrono::duration_cast<std::chrono::microseconds>(
      (Clock::now() - start) / static_cast<int>(candidates));

  std::mt19937 random(1616);
  int stopped = 0;
  int afterTheEnd = 0;  // cuts that came once the run had ended
  for (int run = 1; run <= kRuns; ++run) {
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
    // A message read before the cut and written back after it made the file
    // longer again, as a record-by-record scan may too: the bytes up to the
    // cut are what is checked.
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
  std::cout << "[ cuts     ] " << kRuns << " runs with EMAIL.DAT cut (" << records << " messages), "
            << stopped << " stopped with 100, " << afterTheEnd
            << " cut after the run had ended; a purge " << purgeTime.count() << " us\n";
  // Most cuts come while a scan of EMAIL.DAT is under way: the test saw the
  // stop, not only cuts between scans.
  EXPECT_GE(stopped, kRuns / 4);
}

}  // namespace
}  // namespace e2e
