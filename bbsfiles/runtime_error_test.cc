/*
 * Checks the text of the stop line, that the location in it tells operations apart, and that a
 * real stop shows the line and exits with the error number.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bbsfiles/runtime_error_testing.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "testsupport/run_stop.h"

namespace bbsfiles {
namespace {

TEST(RuntimeErrorTest, LineFormat) {
  EXPECT_EQ(RuntimeErrorLine(2, FileRole::kVoteConfig, FileStep::kOpen),
            "Runtime error 002 at 1500:0010.");
  EXPECT_EQ(RuntimeErrorLine(100, FileRole::kSysPaths, FileStep::kRead),
            "Runtime error 100 at 1000:0050.");
  // The step 0x00A0 shows that hexadecimal letters come out in upper case.
  EXPECT_EQ(RuntimeErrorLine(205, FileRole::kOptions, FileStep::kStore),
            "Runtime error 205 at 1800:00A0.");
  EXPECT_EQ(RuntimeErrorLine(33, FileRole::kUserIndex, FileStep::kDelete),
            "Runtime error 033 at 1700:0090.");
}

// Both lists are written out by hand, so an enumerator is covered only if it is named in them.
TEST(RuntimeErrorTest, EveryOperationHasItsOwnLocation) {
  std::set<std::string> locations;
  int count = 0;
  for (FileRole role : {FileRole::kSysPaths, FileRole::kLog, FileRole::kUserFile, FileRole::kEmail,
                        FileRole::kOneLine, FileRole::kVoteConfig, FileRole::kVoteData,
                        FileRole::kUserIndex, FileRole::kOptions}) {
    for (FileStep step :
         {FileStep::kOpen, FileStep::kCreate, FileStep::kSize, FileStep::kSeekForRead,
          FileStep::kRead, FileStep::kSeekForWrite, FileStep::kWrite, FileStep::kClose,
          FileStep::kDelete, FileStep::kStore}) {
      // "Runtime error 002 at " is 21 characters long, so only "SSSS:OOOO." goes into the set.
      locations.insert(RuntimeErrorLine(2, role, step).substr(21));
      ++count;
    }
  }
  // The set drops duplicates, so two operations sharing a location would leave it short of the 9 *
  // 10 = 90 counted.
  EXPECT_EQ(locations.size(), static_cast<size_t>(count));
}

TEST(RuntimeErrorTest, StopWritesTheLineAndEndsWithTheNumber) {
  testsupport::ExitAndScreen stop = testsupport::ExitAndScreenOf(
      [] { RuntimeErrorStop(152, FileRole::kEmail, FileStep::kWrite); });
  EXPECT_EQ(stop.screen, "Runtime error 152 at 1300:0070.\r\n");
  EXPECT_EQ(stop.exitCode, 152);
}

}  // namespace
}  // namespace bbsfiles
