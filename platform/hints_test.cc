/*
 * Tests order, emptying and prefix on state the whole process shares.
 */
#include "platform/hints.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(HintsTest, TakenInOrderOnceEachWithTheProgramsName) {
  // Drops any lines left by earlier tests.
  TakeHints();
  AddHint("first");
  AddHint("second");
  EXPECT_EQ(TakeHints(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(TakeHints(), std::vector<std::string>{});
  SetHintSource("sifter");
  AddHint("C:\\X: why");
  EXPECT_EQ(TakeHints(), std::vector<std::string>{"sifter: C:\\X: why"});
  // TakeHints keeps the name, so it is cleared for later tests.
  SetHintSource("");
}

}  // namespace
}  // namespace platform
