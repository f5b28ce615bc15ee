/*
 * Checks the test screen's two key sources, one over a fixed string and one over a queue the test
 * can refill. Then checks that text written through the platform's screen functions reads back by
 * row.
 */
#include "testsupport/test_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/screen_testing.h"

namespace testsupport {
namespace {

TEST(TestScreenTest, KeysComeInOrderThenEndOfInput) {
  // The explicit length 4 keeps the final NUL as a key.
  std::function<int()> text = KeysOf(std::string("y\r\xff\0", 4));
  for (int expected : {int{'y'}, 13, 255, 0, -1, -1}) EXPECT_EQ(text(), expected);

  std::deque<int> queue = {'n'};
  std::function<int()> queued = KeysFrom(&queue);
  EXPECT_EQ(queued(), 'n');
  EXPECT_EQ(queued(), -1);
  queue.push_back(27);  // refilled after an end of input
  EXPECT_EQ(queued(), 27);
  EXPECT_TRUE(queue.empty());
}

TEST(TestScreenTest, RowsReadBackAsWritten) {
  platform::ScreenStartForTesting(nullptr, KeysOf(""));
  platform::ScreenGotoXY(3, 2);
  platform::ScreenWrite("ab \xc4");
  EXPECT_EQ(ScreenGlyphs(2, 1, 7), "  ab \xc4 ");
  EXPECT_EQ(ScreenGlyphs(2).size(), 80u);
  EXPECT_EQ(ScreenRowText(2), "  ab \xc4");
  EXPECT_EQ(ScreenRowText(1), "");
}

}  // namespace
}  // namespace testsupport
