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

// Waits until the pass has begun: the log holds the column header, which is
// written once the user file is open.
void WaitForThePass(const Sandbox& box) {
  Clock::time_point deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    std::error_code error;
    if (fs::exists(box.Host("SIFTER.LOG"), error) &&
        ReadBytes(box.Host("SIFTER.LOG")).size() > 200) {
      return;
    }
    std::this_thread::sleep_for(50us);
  }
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

  // How long the pass of a whole run takes here: the cuts come within that
  // time after it has begun.
  box.Write();
  Clock::time_point start;
  {
    BackgroundRun complete(box, {});
    WaitForThePass(box);
    start = Clock::now();
    ChildEnd end = complete.Wait();
    ASSERT_TRUE(end.exitCode == 0) << complete.Out();
  }
  const auto passTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);

  std::mt19937 random(1616);
  int stopped = 0;
  for (int run = 1; run <= kRuns; ++run) {
    box.Write();
    auto delay = std::chrono::microseconds(random() % (passTime.count() + 1));
    size_t cut = random() % original.size();
    SCOPED_TRACE("run " + std::to_string(run) + ": EMAIL.DAT cut to " + std::to_string(cut) +
                 " bytes after " + std::to_string(delay.count()) + " us");
    BackgroundRun sifter(box, {});
    WaitForThePass(box);
    std::this_thread::sleep_for(delay);
    fs::resize_file(box.Host("EMAIL.DAT"), cut);
    ChildEnd end = sifter.Wait();
    ASSERT_TRUE(end.Exited()) << "died of signal " << end.signal << "\n" << sifter.Out();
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
            << stopped << " stopped with 100; a pass " << passTime.count() / 1000 << " ms\n";
  // About a third of the cuts come while a scan of EMAIL.DAT is under way:
  // the test saw the stop, not only cuts between scans.
  EXPECT_GE(stopped, 2);
}

}  // namespace
}  // namespace e2e
