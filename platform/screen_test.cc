#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "platform/process.h"
#include "platform/screen_testing.h"
#include "testsupport/run_stop.h"
#include "testsupport/test_screen.h"

namespace platform {
namespace {

using testsupport::ScreenRowText;

constexpr ColourPair kGrey{7, 0};

// A screen on a string, with keys from a queue (empty: end of input).
struct ScreenFixture : ::testing::Test {
  std::string lines;
  std::deque<int> keys;

  void SetUp() override {
    ClearBreak();
    ScreenStartForTesting(&lines, testsupport::KeysFrom(&keys));
  }
  void TearDown() override { ClearBreak(); }
};

using ScreenModelTest = ScreenFixture;

TEST_F(ScreenModelTest, TextWrapsAtTheWindowsLastColumn) {
  ScreenWrite(std::string(85, 'a'));
  EXPECT_EQ(ScreenRowText(1), std::string(80, 'a'));
  EXPECT_EQ(ScreenRowText(2), std::string(5, 'a'));
  EXPECT_EQ(ScreenWhereX(), 6);
  EXPECT_EQ(ScreenWhereY(), 2);

  ScreenSetWindow(11, 5, 20, 8);  // ten columns wide
  ScreenWrite("0123456789AB");
  EXPECT_EQ(ScreenCellAt(20, 5).glyph, '9');
  EXPECT_EQ(ScreenCellAt(11, 6).glyph, 'A');
  EXPECT_EQ(ScreenCellAt(21, 5).glyph, ' ');
  EXPECT_EQ(ScreenWhereX(), 3);
  EXPECT_EQ(ScreenWhereY(), 2);
}

TEST_F(ScreenModelTest, LineFeedOnTheLastRowScrollsOnlyTheWindow) {
  for (int row = 1; row <= 5; ++row) {
    ScreenGotoXY(1, row);
    ScreenWrite("header " + std::to_string(row));
  }
  ScreenSetWindow(1, 6, 80, 25);
  for (int i = 1; i <= 20; ++i) ScreenWrite("line " + std::to_string(i) + "\r\n");
  // The twentieth line end was written on the last row and scrolled once.
  ScreenSetColour(ColourPair{14, 1});
  ScreenWrite("\n");
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(ScreenRowText(row), "header " + std::to_string(row));
  EXPECT_EQ(ScreenRowText(6), "line 3");
  EXPECT_EQ(ScreenRowText(23), "line 20");
  EXPECT_EQ(ScreenRowText(24), "");
  EXPECT_EQ(ScreenCellAt(1, 24).colour, kGrey);
  // The new last row is blanked in the colour current at the scroll.
  EXPECT_EQ(ScreenCellAt(1, 25).colour, (ColourPair{14, 1}));
  EXPECT_EQ(ScreenCellAt(80, 25).colour, (ColourPair{14, 1}));
  EXPECT_EQ(ScreenWhereY(), 20);
}

TEST_F(ScreenModelTest, NarrowWindowScrollsOnlyItsColumns) {
  for (int row = 1; row <= 3; ++row) {
    ScreenGotoXY(1, row);
    ScreenWrite(std::string(30, static_cast<char>('a' + row - 1)));
  }
  ScreenSetWindow(5, 1, 10, 3);
  ScreenGotoXY(1, 3);
  ScreenWrite("\n");
  EXPECT_EQ(ScreenRowText(1), "aaaabbbbbbaaaaaaaaaaaaaaaaaaaa");
  EXPECT_EQ(ScreenRowText(2), "bbbbccccccbbbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(ScreenRowText(3), "cccc      cccccccccccccccccccc");
}

TEST_F(ScreenModelTest, ControlBytes) {
  ScreenSetWindow(10, 5, 30, 10);
  ScreenWrite("ab\b\b\bX");  // backspace stops at the window's first column
  EXPECT_EQ(ScreenCellAt(10, 5).glyph, 'X');
  EXPECT_EQ(ScreenCellAt(11, 5).glyph, 'b');
  EXPECT_EQ(ScreenCellAt(9, 5).glyph, ' ');

  ScreenWrite("\a\a");  // the bell shows nothing and leaves the cursor
  EXPECT_EQ(ScreenBellCount(), 2);
  EXPECT_EQ(ScreenWhereX(), 2);

  ScreenWrite("cd\rY");  // carriage return: the window's first column
  EXPECT_EQ(ScreenCellAt(10, 5).glyph, 'Y');
  ScreenWrite("\nZ");  // line feed alone keeps the column
  EXPECT_EQ(ScreenCellAt(11, 6).glyph, 'Z');

  ScreenWrite(std::string("\x03\x00\xc4\xfb", 4));  // other bytes are glyphs
  EXPECT_EQ(ScreenCellAt(12, 6).glyph, 3);
  EXPECT_EQ(ScreenCellAt(13, 6).glyph, 0);
  EXPECT_EQ(ScreenCellAt(15, 6).glyph, 251);
}

TEST_F(ScreenModelTest, ClearingBlanksTheWindowInTheCurrentColour) {
  ScreenWrite(std::string(80 * 3, '#'));
  ScreenSetWindow(3, 2, 6, 2);
  ScreenSetColour(ColourPair{15, 4});
  ScreenClearWindow();
  EXPECT_EQ(ScreenRowText(2), "##    " + std::string(74, '#'));
  EXPECT_EQ(ScreenCellAt(3, 2).colour, (ColourPair{15, 4}));
  EXPECT_EQ(ScreenCellAt(7, 2).colour, kGrey);
  EXPECT_EQ(ScreenRowText(1), std::string(80, '#'));
  EXPECT_EQ(ScreenWhereX(), 1);
  EXPECT_EQ(ScreenWhereY(), 1);
  std::string row(80, '#');
  EXPECT_EQ(lines, row + "\n" + row + "\n" + row + "\n");  // each left by its wrap
}

TEST_F(ScreenModelTest, CursorMovesAreWindowRelativeAndIgnoredOutsideIt) {
  ScreenSetWindow(1, 6, 80, 25);
  ScreenGotoXY(5, 20);
  EXPECT_EQ(ScreenWhereX(), 5);
  EXPECT_EQ(ScreenWhereY(), 20);
  ScreenWrite("x");
  EXPECT_EQ(ScreenCellAt(5, 25).glyph, 'x');
  ScreenGotoXY(1, 21);  // below the window: nothing moves
  ScreenGotoXY(81, 1);
  ScreenGotoXY(0, 1);
  EXPECT_EQ(ScreenWhereX(), 6);
  EXPECT_EQ(ScreenWhereY(), 20);
  ScreenSetWindow(1, 1, 81, 25);  // not on the screen: ignored too
  EXPECT_EQ(ScreenWhereY(), 20);
}

TEST_F(ScreenModelTest, StartStateAndCursorBytes) {
  EXPECT_EQ(ScreenColour(), kGrey);
  EXPECT_EQ(ScreenWhereX(), 1);
  EXPECT_EQ(ScreenWhereY(), 1);
  ScreenSetColour(ColourPair{13, 0});
  ScreenWrite("A");
  EXPECT_EQ(ScreenCellAt(1, 1).colour, (ColourPair{13, 0}));
  EXPECT_EQ(ScreenColour(), (ColourPair{13, 0}));
  ScreenSetCursorType(0x25, 6);
  EXPECT_EQ(ScreenCursorStartByte(), 0x25);
  EXPECT_EQ(ScreenCursorEndByte(), 6);
}

// ---- The line form ---------------------------------------------------------

using LineFormTest = ScreenFixture;

TEST_F(LineFormTest, AnsweredPromptRowsAndTheCheckMark) {
  // What the purge pass does for one candidate answered with yes, then the
  // next candidate line over the blanked prompt row.
  ScreenSetWindow(1, 6, 80, 25);
  ScreenWrite("     #1     SYSOP\r\n");
  ScreenGotoXY(6, ScreenWhereY());
  ScreenWrite("Delete this user? (Yes/No/Enter=Yes): Yes\r\n");
  ScreenGotoXY(1, ScreenWhereY() - 1);
  ScreenWrite(std::string(79, ' '));
  ScreenGotoXY(1, ScreenWhereY());
  ScreenGotoXY(1, ScreenWhereY() - 1);
  ScreenWrite("\xfb\r\n");
  ScreenWrite("     #2     GUEST\r\n");
  EXPECT_EQ(lines,
            "     #1     SYSOP\n"
            "     Delete this user? (Yes/No/Enter=Yes): Yes\n"
            "√    #1     SYSOP\n"
            "     #2     GUEST\n");
}

TEST_F(LineFormTest, WhenRowsBecomeLines) {
  ScreenWrite("\r\n");  // an empty row gives an empty line
  ScreenWrite("trailing   \r\n");
  ScreenWrite(std::string(79, ' '));
  ScreenGotoXY(1, 5);  // spaces alone: no line
  ScreenWrite("left by a move");
  ScreenGotoXY(1, 6);
  ScreenWrite(std::string(80, 'w') + "rap");  // left by the wrap
  ScreenClearWindow();                        // clearing shows nothing
  ScreenWrite("\xc4\xc4 pending");
  EXPECT_EQ(lines, "\ntrailing   \nleft by a move\n" + std::string(80, 'w') + "\n");
  ScreenFinish();
  ScreenFinish();  // a second call changes nothing
  EXPECT_EQ(lines, "\ntrailing   \nleft by a move\n" + std::string(80, 'w') + "\n── pending\n");
}

// A line runs to the furthest column written since the row was last blank:
// spaces written as text are kept however the row is left; spaces that
// blank a row are no text.
TEST_F(LineFormTest, LineEndKeepsTheSpacesWrittenBeforeIt) {
  const std::string header =
      "    UserNum Handle                    LastOn Sec  PCR  UD Ratio Flags     ";
  const std::string message = "This program must be run from your \\VBBS directory, or your ";
  struct {
    const char* name;
    std::function<void()> write;
    std::string expected;
  } cases[] = {
      {"MessageLineEndingInASpace", [&] { ScreenWrite(message + "\r\n"); }, message + "\n"},
      {"ColumnHeaderEndingInFiveSpaces",
       [&] {
         ScreenGotoXY(1, 4);
         ScreenWrite(header + "\r\n");
       },
       header + "\n"},
      {"LineFeedAloneKeepsThemToo", [] { ScreenWrite("ab  \n"); }, "ab  \n"},
      {"SeveralReturnsCountFromTheFirst", [] { ScreenWrite("ab \r\r\n"); }, "ab \n"},
      {"OldTextFurtherRightStaysToo",
       [] {
         ScreenWrite("abcdef\r");
         ScreenGotoXY(1, 1);
         ScreenWrite("X  \r\n");
       },
       "X  def\n"},
      {"SpacesBeforeAReturnStay", [] { ScreenWrite("abc   \rX\r\n"); }, "Xbc   \n"},
      {"RowLeftByAMoveKeepsItsSpaces",
       [] {
         ScreenWrite("moved   ");
         ScreenGotoXY(1, 2);
       },
       "moved   \n"},
      {"ReturnThenAMoveThenALineFeed",
       [] {
         ScreenWrite("ab   \r");
         ScreenGotoXY(1, 1);
         ScreenWrite("\n");
       },
       "ab   \n"},
      {"CursorBeyondTheTextAddsNoSpaces",
       [] {
         ScreenWrite("ab");
         ScreenGotoXY(10, 1);
         ScreenWrite("\r\n");
       },
       "ab\n"},
      {"BlankedPromptRowGivesNoLine",
       [] {
         ScreenGotoXY(1, 3);
         ScreenWrite(std::string(79, ' '));
         ScreenGotoXY(1, 3);
         ScreenGotoXY(1, 2);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    ScreenStartForTesting(&lines, nullptr);
    c.write();
    EXPECT_EQ(lines, c.expected);
  }
}

// A question goes out before the key read, without its line end; the
// answer then adds only the rest, so nothing is written twice.
TEST_F(LineFormTest, WaitingRowGoesOutBeforeTheKeyAndOnlyItsRestAfter) {
  ScreenWrite("     #1     SYSOP\r\n");
  ScreenGotoXY(6, ScreenWhereY());
  ScreenWrite("Delete this user? (Yes/No/Enter=Yes): ");
  keys = {'x', 'y'};
  EXPECT_EQ(ScreenReadKey(), 'x');
  EXPECT_EQ(lines, "     #1     SYSOP\n     Delete this user? (Yes/No/Enter=Yes): ");
  EXPECT_EQ(ScreenReadKey(), 'y');  // nothing new to show
  ScreenWrite("Yes\r\n");
  EXPECT_EQ(lines,
            "     #1     SYSOP\n"
            "     Delete this user? (Yes/No/Enter=Yes): Yes\n");
}

TEST_F(LineFormTest, WaitingRowChangedMeanwhileIsWrittenAgainWhole) {
  ScreenWrite("abc ");
  keys = {'y'};
  ScreenReadKey();
  ScreenWrite("\rX\r\n");  // what went out is no longer what the row holds
  EXPECT_EQ(lines, "abc \nXbc \n");
}

TEST_F(LineFormTest, WaitingRowLeftByAMoveEndsItsLine) {
  ScreenWrite("Question? ");
  keys = {'y'};
  ScreenReadKey();
  ScreenWrite("y");
  ScreenGotoXY(1, 5);
  ScreenWrite("next\r\n");
  EXPECT_EQ(lines, "Question? y\nnext\n");
}

// A row written again (a check mark over a line's first column) shows the
// line it held with the new glyph: its trailing space too, also for a line
// that filled all 80 columns and so was left by its wrap.
TEST_F(LineFormTest, RowWrittenAgainKeepsItsWholeLine) {
  const std::string line = "     #1     SYSOP ";
  const std::string full = std::string(79, 'f') + " ";
  ScreenWrite(line + "\r\n");
  ScreenWrite(full + "\r\n");  // wraps, then a line end on the row below
  ScreenGotoXY(1, 1);
  ScreenWrite("\xfb\r\n");
  ScreenGotoXY(1, 2);
  ScreenWrite("\xfb\r\n");
  EXPECT_EQ(lines, line + "\n" + full + "\n\n√" + line.substr(1) + "\n√" + full.substr(1) + "\n");
}

// Spaces written over a row's whole text make it blank: what it held before
// no longer counts for its next line.
TEST_F(LineFormTest, RowBlankedBySpacesStartsAfresh) {
  ScreenWrite("a long line of text\r\n");
  ScreenGotoXY(1, 1);
  ScreenWrite(std::string(79, ' '));
  ScreenGotoXY(1, 1);
  ScreenWrite("short\r\n");
  ScreenWrite(std::string(10, ' ') + "\r\n");  // a row of spaces only: an empty line
  EXPECT_EQ(lines, "a long line of text\nshort\n\n");
}

TEST_F(ScreenModelTest, ScrollCountCountsTheWindowsScrolls) {
  ScreenSetWindow(1, 6, 80, 25);
  for (int i = 0; i < 19; ++i) ScreenWrite("\r\n");
  EXPECT_EQ(ScreenScrollCount(), 0);
  ScreenWrite("\r\n");  // a line feed on the last row
  EXPECT_EQ(ScreenScrollCount(), 1);
  ScreenWrite(std::string(160, 'w'));  // two wraps on the last row
  EXPECT_EQ(ScreenScrollCount(), 3);
  ScreenGotoXY(1, 1);
  ScreenWrite("\n");  // not on the last row
  EXPECT_EQ(ScreenScrollCount(), 3);
}

TEST_F(LineFormTest, RawLineComesAfterThePendingRow) {
  ScreenWrite("Purging");
  ScreenWriteRawLine("Runtime error 002 at 1500:0010.\r\n");
  EXPECT_EQ(lines, "Purging\nRuntime error 002 at 1500:0010.\r\n");
  ScreenFinish();
  EXPECT_EQ(lines, "Purging\nRuntime error 002 at 1500:0010.\r\n");
}

// ---- Keys and the break ------------------------------------------------------

using KeyTest = ScreenFixture;

TEST_F(KeyTest, BytesOfAPlainInputAreTheKeys) {
  keys = {'y', 10, 13, 0, 72, 27, 255};
  for (int expected : {int{'y'}, 10, 13, 0, 72, 27, 255}) EXPECT_EQ(ScreenReadKey(), expected);
}

TEST_F(KeyTest, EndOfInputActsAsTheBreak) {
  keys = {'n'};
  ScreenWrite("Delete this user? ");
  EXPECT_EQ(ScreenReadKey(), 'n');
  EXPECT_EQ(testsupport::ExitCodeOf([] { ScreenReadKey(); }), 255);
  EXPECT_EQ(lines, "Delete this user? ^C\n");
  EXPECT_EQ(ScreenRowText(1), "Delete this user? ^C");
  EXPECT_EQ(ScreenWhereY(), 2);
  EXPECT_FALSE(BreakRequested());
}

TEST_F(KeyTest, BreakIsActedOnAtTheNextWriteOrKeyRead) {
  ScreenWrite("before");
  RequestBreak();
  ScreenGotoXY(1, 3);  // moves and colours are not writes
  ScreenSetColour(ColourPair{14, 0});
  EXPECT_EQ(testsupport::ExitCodeOf([] { ScreenWrite("after"); }), 255);
  EXPECT_EQ(ScreenRowText(3), "^C");
  EXPECT_EQ(lines, "before\n^C\n");

  keys = {'y'};
  RequestBreak();
  EXPECT_THROW(ScreenReadKey(), RunEnded);  // not answered by the waiting key
}

}  // namespace
}  // namespace platform
