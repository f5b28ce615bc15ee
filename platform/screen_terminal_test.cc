// The full-screen form, read back through a terminal emulator: what the
// terminal shows must be what the screen model holds.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/screen_testing.h"
#include "tests/e2e/vterm_screen.h"
#include "testsupport/test_screen.h"

namespace platform {
namespace {

using sifter_test::VtermScreen;

struct ScreenFixture : ::testing::Test {
  std::string bytes;  // what went to the terminal
  std::deque<int> keys;
  std::unique_ptr<VtermScreen> term;

  void SetUp() override { ClearBreak(); }
  void TearDown() override { ClearBreak(); }

  // A terminal of rows x 80 whose cursor stands at column, row; rows above
  // the cursor hold old output, to show what the screen leaves alone.
  void Start(int column = 1, int row = 1, int rows = 25, bool colours = true) {
    term = std::make_unique<VtermScreen>(rows, 80);
    for (int r = 1; r < row; ++r) term->Feed("old " + std::to_string(r) + "\r\n");
    term->Feed(std::string(column - 1, '>'));
    ScreenStartFullScreenForTesting(&bytes, colours, column, row, rows,
                                    testsupport::KeysFrom(&keys));
  }

  // Hands what the screen wrote so far to the terminal.
  void Show() {
    term->Feed(bytes);
    bytes.clear();
  }

  // Every cell the program wrote shows the model's glyph and colours.
  void ExpectTerminalMatchesModel(int fromRow = 1) {
    for (int row = fromRow; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        ScreenCell cell = ScreenCellAt(column, row);
        sifter_test::VtermCell shown = term->Cell(column, row);
        std::string glyph = VtermScreen::Utf8(shown.text.empty() ? U" " : shown.text);
        std::string expected(Cp437Glyph(cell.glyph));
        SCOPED_TRACE("column " + std::to_string(column) + " row " + std::to_string(row));
        ASSERT_EQ(glyph, expected);
        ASSERT_EQ(shown.foreground, cell.colour.foreground);
        ASSERT_EQ(shown.background, cell.colour.background);
      }
    }
  }
};

using FullScreenTest = ScreenFixture;

TEST_F(FullScreenTest, GlyphsAndColoursReachTheTerminal) {
  Start();
  ScreenClearWindow();
  for (int fg = 0; fg < 16; ++fg) {
    ScreenSetColour(ColourPair{static_cast<uint8_t>(fg), static_cast<uint8_t>(fg % 8)});
    ScreenWrite("ab");
  }
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != 7 && b != 8 && b != 10 && b != 13) all += static_cast<char>(b);
  ScreenSetColour(ColourPair{7, 0});
  ScreenGotoXY(1, 3);
  ScreenWrite(all);
  ScreenFinish();
  Show();
  ExpectTerminalMatchesModel();
  EXPECT_EQ(VtermScreen::Utf8(term->Cell(1, 1).text), "a");
  EXPECT_EQ(term->Cell(3, 1).foreground, 1);   // PC blue is not ANSI blue's number
  EXPECT_EQ(term->Cell(9, 1).foreground, 4);   // red
  EXPECT_EQ(term->Cell(13, 1).foreground, 6);  // brown
  EXPECT_EQ(term->Cell(13, 1).background, 6);
  EXPECT_EQ(term->Cell(31, 1).foreground, 15);
  EXPECT_EQ(term->Cell(31, 1).background, 7);
  EXPECT_EQ(VtermScreen::Utf8(term->Cell(4, 3).text), "♥");
}

TEST_F(FullScreenTest, ListWindowScrollsUnderAFixedHeader) {
  Start(1, 1, 26);  // a row to spare for the cursor left below the screen
  ScreenClearWindow();
  ScreenSetColour(ColourPair{15, 0});
  for (int row = 1; row <= 5; ++row) ScreenWrite("header " + std::to_string(row) + "\r\n");
  ScreenSetWindow(1, 6, 80, 25);
  for (int i = 1; i <= 45; ++i) {
    ScreenSetColour(ColourPair{static_cast<uint8_t>(i % 16), static_cast<uint8_t>(i % 8)});
    ScreenWrite("     #" + std::to_string(i) + " " + std::string(i % 70, '\xc4') + "\r\n");
  }
  ScreenWrite(std::string(85, 'w'));  // wraps onto the last row
  ScreenFinish();
  std::string sent = bytes;
  Show();
  ExpectTerminalMatchesModel();
  EXPECT_EQ(term->RowText(1), "header 1");
  EXPECT_EQ(term->RowText(5), "header 5");
  EXPECT_EQ(term->RowText(6).substr(0, 9), "     #28 ");
  EXPECT_EQ(term->linesScrolledOff, 0);  // only the window scrolled
  // The scrolling region was used, not a redraw of every row per line.
  EXPECT_NE(sent.find("\x1b[6;25r"), std::string::npos);
}

TEST_F(FullScreenTest, NarrowWindowScrollsByRedrawing) {
  Start();
  ScreenClearWindow();
  for (int row = 1; row <= 4; ++row) {
    ScreenGotoXY(1, row);
    ScreenWrite(std::string(40, static_cast<char>('a' + row)));
  }
  ScreenSetWindow(10, 2, 20, 4);
  ScreenSetColour(ColourPair{0, 2});
  ScreenWrite("one\r\ntwo\r\nthree\r\nfour");
  Show();
  ExpectTerminalMatchesModel();
  EXPECT_EQ(term->RowText(1), std::string(40, 'b'));
  // Writing "two" left the rest of its row's old text, which scrolled up.
  EXPECT_EQ(term->RowText(2), "ccccccccctwodddddddd" + std::string(20, 'c'));
}

TEST_F(FullScreenTest, OutputStartsAtTheTerminalsCursor) {
  Start(5, 10);
  ScreenWrite("* Fatal Error\r\n\r\nnext");
  ScreenFinish();
  Show();
  EXPECT_EQ(term->RowText(9), "old 9");  // nothing is cleared
  EXPECT_EQ(term->RowText(10), ">>>>* Fatal Error");
  EXPECT_EQ(term->RowText(12), "next");
  EXPECT_EQ(term->CursorRow(), 13);
  EXPECT_EQ(term->CursorColumn(), 1);
}

TEST_F(FullScreenTest, CursorBelowTheScreenScrollsTheTerminalUp) {
  Start(1, 35, 40);
  ScreenWrite("first");
  ScreenFinish();
  Show();
  EXPECT_EQ(term->RowText(24), "old 34");
  EXPECT_EQ(term->RowText(25), "first");
  EXPECT_EQ(ScreenWhereY(), 25);
}

TEST_F(FullScreenTest, FinishHandsBackAWorkingTerminal) {
  Start(1, 1, 30);
  ScreenSetWindow(1, 6, 80, 25);
  ScreenSetColour(ColourPair{11, 1});
  for (int i = 0; i < 30; ++i) ScreenWrite("line\r\n");
  ScreenWrite("Delete this user? ");
  ScreenSetCursorType(5, 6);
  ScreenFinish();
  ScreenFinish();
  Show();
  EXPECT_EQ(term->CursorRow(), 26);  // below the last row in use
  EXPECT_EQ(term->CursorColumn(), 1);
  EXPECT_EQ(term->cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);  // the shape stays
  // The shell's output is in default colours and scrolls the whole terminal.
  term->Feed("prompt");
  EXPECT_EQ(term->Cell(1, 26).foreground, -1);
  EXPECT_EQ(term->Cell(1, 26).background, -1);
  term->Feed("\r\n1\r\n2\r\n3\r\n4\r\n");
  EXPECT_EQ(term->linesScrolledOff, 1);
  EXPECT_EQ(term->RowText(24), "Delete this user?");
}

TEST_F(FullScreenTest, CursorShapes) {
  Start();
  struct {
    uint8_t start, end;
    int shape;
    bool visible;
  } cases[] = {
      {7, 7, VTERM_PROP_CURSORSHAPE_UNDERLINE, true}, {5, 6, VTERM_PROP_CURSORSHAPE_BLOCK, true},
      {7, 0, VTERM_PROP_CURSORSHAPE_UNDERLINE, true}, {0x20 | 5, 6, -1, false},
      {0, 7, VTERM_PROP_CURSORSHAPE_BLOCK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    ScreenSetCursorType(c.start, c.end);
    ScreenWrite("\r\n");
    Show();
    EXPECT_EQ(term->cursorVisible, c.visible);
    if (c.visible) {
      EXPECT_EQ(term->cursorShape, c.shape);
    }
  }
}

TEST_F(FullScreenTest, WithoutColoursNoColourIsSent) {
  Start(1, 1, 25, false);
  ScreenSetColour(ColourPair{14, 4});
  ScreenWrite("plain\r\n");
  ScreenFinish();
  EXPECT_EQ(bytes.find("\x1b[0;"), std::string::npos);
  Show();
  EXPECT_EQ(term->RowText(1), "plain");
  EXPECT_EQ(term->Cell(1, 1).foreground, -1);
}

// The run-time error line after a candidate line in light cyan: its bytes
// go out as they are, in the terminal's own colours, and scroll the whole
// terminal rather than the list window; the end leaves the cursor below it.
TEST_F(FullScreenTest, RawLineIsWrittenAsItIsOutsideTheWindowAndColours) {
  const std::string line = "Runtime error 002 at 1500:0010.\r\n";
  struct {
    const char* name;
    int terminalRows;
    int listLines;  // written in the list window before the line
    int lineRow;    // where the terminal shows the line in the end
    int cursorRow;  // where the cursor is after the line, and after the end
    int scrolledOff;
    const char* firstRow;
  } cases[] = {
      {"MidScreen", 25, 3, 9, 10, 0, "header 1"},
      {"LastRowScrollsTheWholeTerminal", 25, 30, 24, 25, 1, "header 2"},
      {"TallerTerminalGoesBelowTheScreen", 30, 30, 25, 26, 0, "header 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes.clear();
    Start(1, 1, c.terminalRows);
    ScreenClearWindow();
    ScreenSetColour(ColourPair{15, 0});
    for (int row = 1; row <= 5; ++row) ScreenWrite("header " + std::to_string(row) + "\r\n");
    ScreenSetWindow(1, 6, 80, 25);
    ScreenSetColour(ColourPair{11, 0});
    for (int i = 1; i <= c.listLines; ++i) ScreenWrite("     #" + std::to_string(i) + "\r\n");
    ScreenWrite("Purging ");
    ScreenWriteRawLine(line);
    std::string sent = bytes;
    Show();
    // The attributes reset, then the line's own bytes, CR LF included.
    ASSERT_GE(sent.size(), line.size() + 4);
    EXPECT_EQ(sent.substr(sent.size() - line.size() - 4), "\x1b[0m" + line);
    EXPECT_EQ(term->RowText(c.lineRow), "Purging Runtime error 002 at 1500:0010.");
    EXPECT_EQ(term->Cell(1, c.lineRow).foreground, 11);  // the screen's text keeps its colour
    EXPECT_EQ(term->Cell(9, c.lineRow).foreground, -1);
    EXPECT_EQ(term->Cell(9, c.lineRow).background, -1);
    EXPECT_EQ(term->CursorRow(), c.cursorRow);
    EXPECT_EQ(term->CursorColumn(), 1);
    ScreenFinish();
    Show();
    EXPECT_EQ(term->CursorRow(), c.cursorRow);  // no blank line added, nothing overwritten
    EXPECT_EQ(term->CursorColumn(), 1);
    EXPECT_EQ(term->RowText(c.lineRow), "Purging Runtime error 002 at 1500:0010.");
    EXPECT_EQ(term->linesScrolledOff, c.scrolledOff);
    EXPECT_EQ(term->RowText(1), c.firstRow);
  }
}

TEST_F(FullScreenTest, BellAndBreak) {
  Start();
  ScreenWrite("ring\a");
  keys = {'y'};
  EXPECT_EQ(ScreenReadKey(), 'y');
  Show();
  EXPECT_EQ(term->bells, 1);
  EXPECT_EQ(term->RowText(1), "ring");
  EXPECT_EQ(term->CursorColumn(), 5);  // a key read shows the cursor where it is
  EXPECT_THROW(ScreenReadKey(), RunEnded);
  ScreenFinish();
  Show();
  EXPECT_EQ(term->RowText(1), "ring^C");
  EXPECT_EQ(term->CursorRow(), 2);
}

// A terminal 120 columns wide, full of earlier text: each row the screen
// draws is erased beyond column 80 once, in the terminal's own colours, and
// the list window's scrolling brings in no old text. An 80-column terminal
// gets no such erasing.
TEST(WideTerminalTest, RowsDrawnAreBlankBesideTheScreen) {
  ClearBreak();
  for (int columns : {120, 80}) {
    SCOPED_TRACE(columns);
    VtermScreen term(30, columns);
    for (int row = 1; row <= 30; ++row) term.Feed(std::string(columns, 'o'));
    term.Feed("\x1b[30;1H");
    std::string bytes;
    ScreenStartFullScreenForTesting(&bytes, true, 1, 30, 30, nullptr, columns);
    ScreenClearWindow();
    ScreenSetColour(ColourPair{11, 0});
    for (int row = 1; row <= 5; ++row) ScreenWrite("header " + std::to_string(row) + "\r\n");
    ScreenSetWindow(1, 6, 80, 25);
    for (int i = 1; i <= 30; ++i) ScreenWrite("     #" + std::to_string(i) + "\r\n");
    ScreenFinish();
    term.Feed(bytes);
    EXPECT_EQ(term.RowText(1), "header 1");
    EXPECT_EQ(term.RowText(6), "     #12");
    EXPECT_EQ(term.RowText(24), "     #30");
    for (int row = 1; row <= 25; ++row) {
      std::string text = term.RowText(row);
      EXPECT_LE(text.size(), 80u) << "row " << row << ": " << text;
    }
    if (columns > 80) {
      EXPECT_EQ(term.Cell(100, 3).background, -1);  // the terminal's own colours
    }
    // Once for each of the 25 rows cleared, and for each new row a scroll
    // of the list window brought in.
    size_t erases = 0;
    for (size_t at = bytes.find("\x1b[K"); at != std::string::npos;
         at = bytes.find("\x1b[K", at + 1))
      ++erases;
    EXPECT_EQ(erases, columns > 80 ? 25u + 11u : 0u);
  }
}

}  // namespace
}  // namespace platform
