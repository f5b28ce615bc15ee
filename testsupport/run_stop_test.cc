/*
 * Checks that the stop helpers turn a thrown RunEnded into its exit code, let other exceptions
 * through, capture the screen's line form and put the previous file layer back.
 */
#include "testsupport/run_stop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

TEST(ExitCodeOfTest, StopGivesItsCodeAndReturnGivesMinusOne) {
  int ran = 0;
  EXPECT_EQ(ExitCodeOf([&] { ++ran; }), -1);
  // A stop with code 0 must stay distinct from the -1 of a body that returned.
  EXPECT_EQ(ExitCodeOf([&] {
              ++ran;
              platform::EndRun(0);
            }),
            0);
  EXPECT_EQ(ExitCodeOf([] { platform::EndRun(205); }), 205);
  // Two of the bodies count, so 2 shows that each ran exactly once.
  EXPECT_EQ(ran, 2);
}

TEST(ExitCodeOfTest, OtherExceptionsPassThrough) {
  EXPECT_THROW(ExitCodeOf([] { throw std::runtime_error("not a stop"); }), std::runtime_error);
}

TEST(ExitAndScreenOfTest, CodeAndScreenOfAStop) {
  ExitAndScreen stop = ExitAndScreenOf([] {
    platform::ScreenWrite("Runtime error 002");
    platform::EndRun(2);
  });
  EXPECT_EQ(stop.exitCode, 2);
  EXPECT_EQ(stop.screen, "Runtime error 002\n");
  EXPECT_EQ(ExitAndScreenOf([] {}).exitCode, -1);
}

TEST(RunOnTestScreenTest, BodyRunsOnEnvAndTheScreenIsCaptured) {
  platform::Env& before = platform::CurrentEnv();
  FaultEnv env(before);
  std::string screen;
  int code = RunOnTestScreen(env, &screen, [&] {
    // Checked inside the body, because the file layer is replaced only while it runs.
    EXPECT_EQ(&platform::CurrentEnv(), &env);
    platform::ScreenWrite("shown");
    return 7;
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(screen, "shown\n");  // the finish ends the open line
  EXPECT_EQ(&platform::CurrentEnv(), &before);
}

}  // namespace
}  // namespace testsupport
