#include "platform/screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "platform/process.h"
#include "testsupport/run_stop.h"

namespace platform {
namespace {

constexpr ColourPair kGrey{7, 0};

// A console on a string, with keys from a queue (empty: end of input).
struct ConsoleFixture : ::testing::Test {
  std::string lines;
  std::deque<int> keys;

  void SetUp() override {
    ClearBreak();
    ConsoleStartForTesting(&lines, [this] {
      if (keys.empty()) return -1;
      int key = keys.front();
      keys.pop_front();
      return key;
    });
  }
  void TearDown() override { ClearBreak(); }

  static std::string RowText(int row) {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column)
      text += static_cast<char>(ConsoleCellAt(column, row).glyph);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

using ConsoleModelTest = ConsoleFixture;

TEST_F(ConsoleModelTest, TextWrapsAtTheWindowsLastColumn) {
  ConsoleWrite(std::string(85, 'a'));
  EXPECT_EQ(RowText(1), std::string(80, 'a'));
  EXPECT_EQ(RowText(2), std::string(5, 'a'));
  EXPECT_EQ(ConsoleWhereX(), 6);
  EXPECT_EQ(ConsoleWhereY(), 2);

  ConsoleSetWindow(11, 5, 20, 8);  // ten columns wide
  ConsoleWrite("0123456789AB");
  EXPECT_EQ(ConsoleCellAt(20, 5).glyph, '9');
  EXPECT_EQ(ConsoleCellAt(11, 6).glyph, 'A');
  EXPECT_EQ(ConsoleCellAt(21, 5).glyph, ' ');
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_EQ(ConsoleWhereY(), 2);
}

TEST_F(ConsoleModelTest, LineFeedOnTheLastRowScrollsOnlyTheWindow) {
  for (int row = 1; row <= 5; ++row) {
    ConsoleGotoXY(1, row);
    ConsoleWrite("header " + std::to_string(row));
  }
  ConsoleSetWindow(1, 6, 80, 25);
  for (int i = 1; i <= 20; ++i) ConsoleWrite("line " + std::to_string(i) + "\r\n");
  // The twentieth line end was written on the last row and scrolled once.
  ConsoleSetColour(ColourPair{14, 1});
  ConsoleWrite("\n");
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(RowText(row), "header " + std::to_string(row));
  EXPECT_EQ(RowText(6), "line 3");
  EXPECT_EQ(RowText(23), "line 20");
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(ConsoleCellAt(1, 24).colour, kGrey);
  // The new last row is blanked in the colour current at the scroll.
  EXPECT_EQ(ConsoleCellAt(1, 25).colour, (ColourPair{14, 1}));
  EXPECT_EQ(ConsoleCellAt(80, 25).colour, (ColourPair{14, 1}));
  EXPECT_EQ(ConsoleWhereY(), 20);
}

TEST_F(ConsoleModelTest, NarrowWindowScrollsOnlyItsColumns) {
  for (int row = 1; row <= 3; ++row) {
    ConsoleGotoXY(1, row);
    ConsoleWrite(std::string(30, static_cast<char>('a' + row - 1)));
  }
  ConsoleSetWindow(5, 1, 10, 3);
  ConsoleGotoXY(1, 3);
  ConsoleWrite("\n");
  EXPECT_EQ(RowText(1), "aaaabbbbbbaaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(RowText(2), "bbbbccccccbbbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(RowText(3), "cccc      cccccccccccccccccccc");
}

TEST_F(ConsoleModelTest, ControlBytes) {
  ConsoleSetWindow(10, 5, 30, 10);
  ConsoleWrite("ab\b\b\bX");  // backspace stops at the window's first column
  EXPECT_EQ(ConsoleCellAt(10, 5).glyph, 'X');
  EXPECT_EQ(ConsoleCellAt(11, 5).glyph, 'b');
  EXPECT_EQ(ConsoleCellAt(9, 5).glyph, ' ');

  ConsoleWrite("\a\a");  // the bell shows nothing and leaves the cursor
  EXPECT_EQ(ConsoleBellCount(), 2);
  EXPECT_EQ(ConsoleWhereX(), 2);

  ConsoleWrite("cd\rY");  // carriage return: the window's first column
  EXPECT_EQ(ConsoleCellAt(10, 5).glyph, 'Y');
  ConsoleWrite("\nZ");  // line feed alone keeps the column
  EXPECT_EQ(ConsoleCellAt(11, 6).glyph, 'Z');

  ConsoleWrite(std::string("\x03\x00\xc4\xfb", 4));  // other bytes are glyphs
  EXPECT_EQ(ConsoleCellAt(12, 6).glyph, 3);
  EXPECT_EQ(ConsoleCellAt(13, 6).glyph, 0);
  EXPECT_EQ(ConsoleCellAt(15, 6).glyph, 251);
}

TEST_F(ConsoleModelTest, ClearingBlanksTheWindowInTheCurrentColour) {
  ConsoleWrite(std::string(80 * 3, '#'));
  ConsoleSetWindow(3, 2, 6, 2);
  ConsoleSetColour(ColourPair{15, 4});
  ConsoleClearWindow();
  EXPECT_EQ(RowText(2), "##    " + std::string(74, '#'));
  EXPECT_EQ(ConsoleCellAt(3, 2).colour, (ColourPair{15, 4}));
  EXPECT_EQ(ConsoleCellAt(7, 2).colour, kGrey);
  EXPECT_EQ(RowText(1), std::string(80, '#'));
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  std::string row(80, '#');
  EXPECT_EQ(lines, row + "\n" + row + "\n" + row + "\n");  // each left by its wrap
}

TEST_F(ConsoleModelTest, CursorMovesAreWindowRelativeAndIgnoredOutsideIt) {
  ConsoleSetWindow(1, 6, 80, 25);
  ConsoleGotoXY(5, 20);
  EXPECT_EQ(ConsoleWhereX(), 5);
  EXPECT_EQ(ConsoleWhereY(), 20);
  ConsoleWrite("x");
  EXPECT_EQ(ConsoleCellAt(5, 25).glyph, 'x');
  ConsoleGotoXY(1, 21);  // below the window: nothing moves
  ConsoleGotoXY(81, 1);
  ConsoleGotoXY(0, 1);
  EXPECT_EQ(ConsoleWhereX(), 6);
  EXPECT_EQ(ConsoleWhereY(), 20);
  ConsoleSetWindow(1, 1, 81, 25);  // not on the screen: ignored too
  EXPECT_EQ(ConsoleWhereY(), 20);
}

TEST_F(ConsoleModelTest, StartStateAndCursorBytes) {
  EXPECT_EQ(ConsoleColour(), kGrey);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  ConsoleSetColour(ColourPair{13, 0});
  ConsoleWrite("A");
  EXPECT_EQ(ConsoleCellAt(1, 1).colour, (ColourPair{13, 0}));
  EXPECT_EQ(ConsoleColour(), (ColourPair{13, 0}));
  ConsoleSetCursorType(0x25, 6);
  EXPECT_EQ(ConsoleCursorStartByte(), 0x25);
  EXPECT_EQ(ConsoleCursorEndByte(), 6);
}

// ---- The line form ---------------------------------------------------------

using LineFormTest = ConsoleFixture;

TEST_F(LineFormTest, AnsweredPromptRowsAndTheCheckMark) {
  // What the purge pass does for one candidate answered with yes, then the
  // next candidate line over the blanked prompt row.
  ConsoleSetWindow(1, 6, 80, 25);
  ConsoleWrite("     #1     SYSOP\r\n");
  ConsoleGotoXY(6, ConsoleWhereY());
  ConsoleWrite("Delete this user? (Yes/No/Enter=Yes): Yes\r\n");
  ConsoleGotoXY(1, ConsoleWhereY() - 1);
  ConsoleWrite(std::string(79, ' '));
  ConsoleGotoXY(1, ConsoleWhereY());
  ConsoleGotoXY(1, ConsoleWhereY() - 1);
  ConsoleWrite("\xfb\r\n");
  ConsoleWrite("     #2     GUEST\r\n");
  EXPECT_EQ(lines,
            "     #1     SYSOP\n"
            "     Delete this user? (Yes/No/Enter=Yes): Yes\n"
            "√    #1     SYSOP\n"
            "     #2     GUEST\n");
}

TEST_F(LineFormTest, WhenRowsBecomeLines) {
  ConsoleWrite("\r\n");  // an empty row gives an empty line
  ConsoleWrite("trailing   \r\n");
  ConsoleWrite(std::string(79, ' '));
  ConsoleGotoXY(1, 5);  // spaces alone: no line
  ConsoleWrite("left by a move");
  ConsoleGotoXY(1, 6);
  ConsoleWrite(std::string(80, 'w') + "rap");  // left by the wrap
  ConsoleClearWindow();                        // clearing shows nothing
  ConsoleWrite("\xc4\xc4 pending");
  EXPECT_EQ(lines, "\ntrailing   \nleft by a move\n" + std::string(80, 'w') + "\n");
  ConsoleFinish();
  ConsoleFinish();  // a second call changes nothing
  EXPECT_EQ(lines, "\ntrailing   \nleft by a move\n" + std::string(80, 'w') + "\n── pending\n");
}

// Spaces written before a line end are text; spaces further right, or on a
// row the cursor merely leaves, are padding.
TEST_F(LineFormTest, LineEndKeepsTheSpacesWrittenBeforeIt) {
  const std::string header =
      "    UserNum Handle                    LastOn Sec  PCR  UD Ratio Flags     ";
  const std::string message = "This program must be run from your \\VBBS directory, or your ";
  struct {
    const char* name;
    std::function<void()> write;
    std::string expected;
  } cases[] = {
      {"MessageLineEndingInASpace", [&] { ConsoleWrite(message + "\r\n"); }, message + "\n"},
      {"ColumnHeaderEndingInFiveSpaces",
       [&] {
         ConsoleGotoXY(1, 4);
         ConsoleWrite(header + "\r\n");
       },
       header + "\n"},
      {"LineFeedAloneKeepsThemToo", [] { ConsoleWrite("ab  \n"); }, "ab  \n"},
      {"SeveralReturnsCountFromTheFirst", [] { ConsoleWrite("ab \r\r\n"); }, "ab \n"},
      {"OldTextFurtherRightStaysToo",
       [] {
         ConsoleWrite("abcdef\r");
         ConsoleGotoXY(1, 1);
         ConsoleWrite("X  \r\n");
       },
       "X  def\n"},
      {"ReturnBeforeNewTextCountsNot", [] { ConsoleWrite("abc   \rX\r\n"); }, "Xbc\n"},
      {"RowLeftByAMoveIsTrimmed",
       [] {
         ConsoleWrite("moved   ");
         ConsoleGotoXY(1, 2);
       },
       "moved\n"},
      {"ReturnThenAMoveIsNoLineEnd",
       [] {
         ConsoleWrite("ab   \r");
         ConsoleGotoXY(1, 1);
         ConsoleWrite("\n");
       },
       "ab\n"},
      {"BlankedPromptRowGivesNoLine",
       [] {
         ConsoleGotoXY(1, 3);
         ConsoleWrite(std::string(79, ' '));
         ConsoleGotoXY(1, 3);
         ConsoleGotoXY(1, 2);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    ConsoleStartForTesting(&lines, nullptr);
    c.write();
    EXPECT_EQ(lines, c.expected);
  }
}

TEST_F(LineFormTest, RawLineComesAfterThePendingRow) {
  ConsoleWrite("Purging");
  ConsoleWriteRawLine("Runtime error 002 at 1500:0010.\r\n");
  EXPECT_EQ(lines, "Purging\nRuntime error 002 at 1500:0010.\r\n");
  ConsoleFinish();
  EXPECT_EQ(lines, "Purging\nRuntime error 002 at 1500:0010.\r\n");
}

// ---- Keys and the break ------------------------------------------------------

using KeyTest = ConsoleFixture;

TEST_F(KeyTest, BytesOfAPlainInputAreTheKeys) {
  keys = {'y', 10, 13, 0, 72, 27, 255};
  for (int expected : {int{'y'}, 10, 13, 0, 72, 27, 255}) EXPECT_EQ(ConsoleReadKey(), expected);
}

TEST_F(KeyTest, EndOfInputActsAsTheBreak) {
  keys = {'n'};
  ConsoleWrite("Delete this user? ");
  EXPECT_EQ(ConsoleReadKey(), 'n');
  EXPECT_EQ(testsupport::ExitCodeOf([] { ConsoleReadKey(); }), 255);
  EXPECT_EQ(lines, "Delete this user? ^C\n");
  EXPECT_EQ(RowText(1), "Delete this user? ^C");
  EXPECT_EQ(ConsoleWhereY(), 2);
  EXPECT_FALSE(BreakRequested());
}

TEST_F(KeyTest, BreakIsActedOnAtTheNextWriteOrKeyRead) {
  ConsoleWrite("before");
  RequestBreak();
  ConsoleGotoXY(1, 3);  // moves and colours are not writes
  ConsoleSetColour(ColourPair{14, 0});
  EXPECT_EQ(testsupport::ExitCodeOf([] { ConsoleWrite("after"); }), 255);
  EXPECT_EQ(RowText(3), "^C");
  EXPECT_EQ(lines, "before\n^C\n");

  keys = {'y'};
  RequestBreak();
  EXPECT_THROW(ConsoleReadKey(), RunEnded);  // not answered by the waiting key
}

}  // namespace
}  // namespace platform
