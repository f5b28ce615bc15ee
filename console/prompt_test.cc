/*
 * Runs the confirmation prompt and the cursor-shape call against a screen model and checks the
 * cells, the cursor bytes and the keys left over. Each prompt test loads a key queue through
 * StartWithKeys, which also restarts the screen, so a question begins at row 1, column 1 unless
 * the test moves the cursor. AskYesNo pulls its keys from that queue through the reader function
 * handed to the screen. The cursor-shape tests use no fixture, just a reader that returns -1.
 */
#include "console/prompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/colour.h"
#include "platform/screen_testing.h"
#include "testsupport/test_screen.h"

namespace console {
namespace {

using platform::ColourPair;
using testsupport::ScreenGlyphs;

constexpr ColourPair kYellow{14, 0};
constexpr ColourPair kLightCyan{11, 0};
constexpr ColourPair kLightMagenta{13, 0};
constexpr ColourPair kLightGrey{7, 0};

const std::string kQuestion = "Delete this user?";
// 38 characters, so a question asked at column 1 puts the answer at column 39, and one asked at
// column 6 puts it at column 44.
const std::string kShownPrompt = "Delete this user? (Yes/No/Enter=Yes): ";

class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithKeys({}); }

  void StartWithKeys(std::vector<int> keys) {
    keys_.assign(keys.begin(), keys.end());
    shapesAtFirstRead_.clear();
    // AskYesNo sets one shape before its question and another after the answer, so the waiting
    // shape has to be caught while a key is being read. The first read notes it; later reads find
    // the vector filled and leave it alone.
    platform::ScreenStartForTesting(nullptr, [this, next = testsupport::KeysFrom(&keys_)] {
      if (shapesAtFirstRead_.empty()) {
        shapesAtFirstRead_ = {platform::ScreenCursorStartByte(), platform::ScreenCursorEndByte()};
      }
      return next();
    });
    InitColourTable();
  }

  std::deque<int> keys_;
  std::vector<int> shapesAtFirstRead_;
};

struct AnswerCase {
  const char* name;
  std::vector<int> keys;
  char answer;
  size_t keysLeft;
};

TEST_F(PromptTest, AcceptsOnlyYNAndEnter) {
  // The scan codes 89, 121, 78 and 110 equal the characters Y, y, N and n, so the byte after the 0
  // answers the prompt. 72 and 21 match no answer and the loop goes on to the n.
  const AnswerCase cases[] = {
      {"lower-case y", {'y'}, 'Y', 0},
      {"upper-case Y", {'Y'}, 'Y', 0},
      {"lower-case n", {'n'}, 'N', 0},
      {"upper-case N", {'N'}, 'N', 0},
      {"Enter", {13}, 'Y', 0},
      {"ignored keys, then n", {27, ' ', '5', 'x', 10, 1, 'q', 'n'}, 'N', 0},
      {"extended key with scan code 89", {0, 89}, 'Y', 0},
      {"extended key with scan code 121", {0, 121}, 'Y', 0},
      {"extended key with scan code 78", {0, 78}, 'N', 0},
      {"extended key with scan code 110", {0, 110}, 'N', 0},
      {"extended key with another scan code", {0, 72, 0, 21, 'n'}, 'N', 0},
      {"stops at the first answer", {'y', 'n', 13}, 'Y', 2},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartWithKeys(c.keys);
    EXPECT_EQ(AskYesNo(kQuestion), c.answer);
    EXPECT_EQ(keys_.size(), c.keysLeft);
    std::string word = c.answer == 'Y' ? "Yes " : "No  ";
    EXPECT_EQ(ScreenGlyphs(1, 1, 42), kShownPrompt + word);  // nothing echoed
  }
}

TEST_F(PromptTest, ShowsTheColouredQuestionAndAnswerAndEndsTheLine) {
  StartWithKeys({'x', 'n'});
  platform::ScreenGotoXY(6, 3);
  ASSERT_EQ(AskYesNo(kQuestion), 'N');

  EXPECT_EQ(ScreenGlyphs(3, 1, 46), "     " + kShownPrompt + "No ");
  // "Y" is column 25, "N" column 29: the only light cyan cells.
  for (int column = 6; column < 6 + static_cast<int>(kShownPrompt.size()); ++column) {
    ColourPair expected = (column == 25 || column == 29) ? kLightCyan : kYellow;
    EXPECT_EQ(platform::ScreenCellAt(column, 3).colour, expected) << "column " << column;
  }
  EXPECT_EQ(platform::ScreenCellAt(44, 3).colour, kLightMagenta);
  EXPECT_EQ(platform::ScreenCellAt(45, 3).colour, kLightMagenta);
  EXPECT_EQ(platform::ScreenWhereX(), 1);
  EXPECT_EQ(platform::ScreenWhereY(), 4);
  EXPECT_EQ(platform::ScreenColour(), kLightGrey);
}

TEST_F(PromptTest, EnterShowsYes) {
  StartWithKeys({13});
  ASSERT_EQ(AskYesNo(kQuestion), 'Y');
  EXPECT_EQ(ScreenGlyphs(1, 39, 42), "Yes ");
  for (int column = 39; column <= 41; ++column) {
    EXPECT_EQ(platform::ScreenCellAt(column, 1).colour, kLightMagenta);
  }
}

TEST_F(PromptTest, WaitsWithALowCursorAndLeavesTheShape7To0) {
  StartWithKeys({'y'});
  AskYesNo(kQuestion);
  EXPECT_EQ(shapesAtFirstRead_, (std::vector<int>{7, 7}));
  // An end line of 0 is in range, so it is passed on unchanged although it is smaller than the
  // start line.
  EXPECT_EQ(platform::ScreenCursorStartByte(), 7);
  EXPECT_EQ(platform::ScreenCursorEndByte(), 0);
}

TEST_F(PromptTest, AKeyTypedAheadAnswersAtOnce) {
  StartWithKeys({'Y', 'N'});
  EXPECT_EQ(AskYesNo(kQuestion), 'Y');
  EXPECT_EQ(AskYesNo(kQuestion), 'N');
}

struct ShapeCase {
  int16_t start, end, largest;
  bool visible;
  uint8_t startByte, endByte;
};

TEST(SetCursorShapeTest, CorrectsOutOfRangeLinesAndHidesWithBit5) {
  platform::ScreenStartForTesting(nullptr, [] { return -1; });
  // A start line outside 0 to largest becomes 0 and a bad end line becomes largest. Hiding adds 32
  // to the corrected start, so 5 gives 37, while the out-of-range 9 gives 32.
  const ShapeCase cases[] = {
      {5, 6, 7, true, 5, 6}, {7, 7, 7, true, 7, 7},      {7, 0, 7, true, 7, 0},
      {9, 7, 7, true, 0, 7}, {-1, 3, 7, true, 0, 3},     {2, -1, 7, true, 2, 7},
      {2, 8, 7, true, 2, 7}, {5, 6, 7, false, 37, 6},    {9, -4, 7, false, 32, 7},
      {0, 0, 7, true, 0, 0}, {13, 14, 15, true, 13, 14},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.start << "-" << c.end << " of " << c.largest << (c.visible ? "" : " hidden"));
    SetCursorShape(c.start, c.end, c.largest, c.visible);
    EXPECT_EQ(platform::ScreenCursorStartByte(), c.startByte);
    EXPECT_EQ(platform::ScreenCursorEndByte(), c.endByte);
  }
}

TEST(SetCursorShapeTest, IsVisibleWhenLeftOut) {
  platform::ScreenStartForTesting(nullptr, [] { return -1; });
  SetCursorShape(5, 6, 7);
  EXPECT_EQ(platform::ScreenCursorStartByte(), 5);
}

}  // namespace
}  // namespace console
