#include "testsupport/run_stop.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace testsupport {
namespace {

TEST(ExitCodeOfTest, StopGivesItsCodeAndReturnGivesMinusOne) {
  int ran = 0;
  EXPECT_EQ(ExitCodeOf([&] { ++ran; }), -1);
  EXPECT_EQ(ExitCodeOf([&] {
              ++ran;
              platform::EndRun(0);
            }),
            0);
  EXPECT_EQ(ExitCodeOf([] { platform::EndRun(205); }), 205);
  EXPECT_EQ(ran, 2);
}

TEST(ExitCodeOfTest, OtherExceptionsPassThrough) {
  EXPECT_THROW(ExitCodeOf([] { throw std::runtime_error("not a stop"); }), std::runtime_error);
}

}  // namespace
}  // namespace testsupport
