/*
 * Plays terminal bytes through PlayOnConsole onto a console kept in memory and checks the
 * characters, attributes and cursor it ends with. Most input comes from the Append helpers, so
 * these tests also tie the interpreter to the sequences the program writes. The fixture keeps one
 * ConsoleVt and one FakeConsole per test, and state carries over from one Play to the next. The
 * last test compares a whole screen run with the screen model, cell by cell.
 */
#include "platform/windows/console_vt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_model.h"
#include "platform/screen_testing.h"
#include "platform/terminal.h"
#include "platform/vt_codes.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// A console as cells in memory: what the console's calls would leave.
class FakeConsole : public ConsoleCells {
 public:
  // Starts as blanks in attribute 7, which matches the defaults of ConsoleVt, so untouched cells
  // are easy to tell.
  FakeConsole(int columns, int rows)
      : columns_(columns),
        chars(rows, std::wstring(columns, L' ')),
        attributes(rows, std::vector<uint16_t>(columns, 7)) {}
  void Write(int column, int row, std::wstring_view text, uint16_t attribute) override {
    // Text past the right edge is dropped, not wrapped, so a wrap seen in a test must come from
    // the interpreter.
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < columns_; ++i) {
      chars[row][column + i] = text[i];
      attributes[row][column + i] = attribute;
    }
  }
  void Blank(int column, int row, int count, uint16_t attribute) override {
    for (int i = 0; i < count && column + i < columns_; ++i) {
      chars[row][column + i] = L' ';
      attributes[row][column + i] = attribute;
    }
  }
  void ScrollUp(int top, int bottom, uint16_t attribute) override {
    // Both ends are inclusive, and going downward copies each row before it is overwritten. For 5
    // and 23, rows 5 to 22 take their successors and row 23 is blanked.
    for (int row = top; row < bottom; ++row) {
      chars[row] = chars[row + 1];
      attributes[row] = attributes[row + 1];
    }
    Blank(0, bottom, columns_, attribute);
  }
  void MoveCursor(int column, int row) override {
    cursorColumn = column;
    cursorRow = row;
  }
  void CursorShape(bool isVisible, int cellSize) override {
    visible = isVisible;
    size = cellSize;
  }
  void Beep() override { ++beeps; }

  int columns_;
  std::vector<std::wstring> chars;
  std::vector<std::vector<uint16_t>> attributes;
  // -1 lies outside the window, so it shows that MoveCursor has not been called yet.
  int cursorColumn = -1;
  int cursorRow = -1;
  bool visible = true;
  int size = 25;
  int beeps = 0;
};

struct ConsoleVtFixture : ::testing::Test {
  FakeConsole console{80, 25};
  ConsoleVt vt;
  void Play(const std::string& bytes) { PlayOnConsole(vt, console, bytes); }
};

using ConsoleVtTest = ConsoleVtFixture;

TEST_F(ConsoleVtTest, GlyphsInColoursAtTheAddressedCell) {
  std::string out;
  AppendCursorTo(out, 10, 5);
  AppendSgr(out, ColourPair{14, 1});   // yellow on blue
  out += "A\xe2\x94\x80\xe2\x88\x9a";  // A, the line glyph, the check mark
  Play(out);
  EXPECT_EQ(console.chars[4].substr(9, 3), L"A\u2500\u221a");
  EXPECT_EQ(console.attributes[4][9], 0x1e);
  EXPECT_EQ(console.attributes[4][11], 0x1e);
  EXPECT_EQ(console.attributes[4][12], 7);
  // Seven bytes make three glyphs, one cell each: column 10 advances to 13, which is 12 counted
  // from 0.
  EXPECT_EQ(console.cursorColumn, 12);
  EXPECT_EQ(console.cursorRow, 4);
}

TEST_F(ConsoleVtTest, ColoursMapFromAnsiToThePcOrder) {
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      std::string out;
      AppendSgr(out, ColourPair{static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)});
      Play(out);
      // The attribute carries over from the previous pair, so bits that a new colour failed to
      // clear would show here.
      EXPECT_EQ(vt.attribute, ConsoleAttribute(fg, bg)) << fg << " on " << bg;
    }
  }
  // Differs from the default 7, so the reset must really read ownAttribute to pass.
  vt.ownAttribute = 0x2f;
  std::string reset;
  AppendSgrReset(reset);
  Play(reset);
  EXPECT_EQ(vt.attribute, 0x2f);  // the console's own colours
}

TEST_F(ConsoleVtTest, IndexAtTheRegionsBottomScrollsOnlyTheRegion) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    AppendCursorTo(out, 1, row);
    // Each row is marked by its letter, A in row 1 to Y in row 25, so a moved row can be
    // recognised.
    out += std::string(1, static_cast<char>('A' + row - 1));
  }
  AppendScrollRegion(out, 6, 24);
  // Must follow the region, because setting one sends the cursor home.
  AppendCursorTo(out, 1, 24);
  AppendIndex(out);
  Play(out);
  EXPECT_EQ(console.chars[4][0], L'E');   // row 5 stays
  EXPECT_EQ(console.chars[5][0], L'G');   // row 6 holds what row 7 held
  EXPECT_EQ(console.chars[22][0], L'X');  // row 23 what row 24 held
  EXPECT_EQ(console.chars[23][0], L' ');  // the new row is blank
  EXPECT_EQ(console.chars[24][0], L'Y');  // row 25 is outside the region
  std::string reset;
  AppendScrollRegionReset(reset);
  AppendCursorTo(reset, 1, 25);
  reset += "\r\n";
  Play(reset);
  EXPECT_EQ(console.chars[23][0], L'Y');  // the whole window scrolled
}

TEST_F(ConsoleVtTest, TheLastColumnWaitsForTheNextGlyphBeforeWrapping) {
  std::string out;
  AppendCursorTo(out, 80, 3);
  out += "x";
  Play(out);
  EXPECT_EQ(console.chars[2][79], L'x');
  EXPECT_EQ(console.cursorRow, 2);
  // The pending wrap is kept in vt between calls, so y lands in the next row although it comes in
  // a separate Play.
  Play("y");
  EXPECT_EQ(console.chars[3][0], L'y');
  std::string move;
  AppendCursorTo(move, 80, 3);
  // The carriage return cancels the pending wrap, and the line feed then moves down just once,
  // from row 3 to row 4.
  Play(move + "x\r\n");
  EXPECT_EQ(console.cursorColumn, 0);
  EXPECT_EQ(console.cursorRow, 3);  // one line end, not two
}

TEST_F(ConsoleVtTest, EraseCursorShapesBellAndOtherSequences) {
  std::string out;
  AppendCursorTo(out, 1, 2);
  out += "abcdef";
  AppendCursorTo(out, 3, 2);
  AppendSgr(out, ColourPair{7, 4});
  AppendEraseToLineEnd(out);
  Play(out);
  EXPECT_EQ(console.chars[1].substr(0, 6), L"ab    ");
  // Background 4 and foreground 7 make 0x47; finding it in the last column shows that the erase
  // reached the line's end in the current colours.
  EXPECT_EQ(console.attributes[1][79], 0x47);
  std::string shapes;
  AppendCursorShape(shapes, 0x20, 0);
  Play(shapes);
  EXPECT_FALSE(console.visible);
  shapes.clear();
  AppendCursorShape(shapes, 0, 7);
  Play(shapes);
  EXPECT_TRUE(console.visible);
  EXPECT_EQ(console.size, 100);  // a block
  shapes.clear();
  AppendCursorShape(shapes, 7, 7);
  Play(shapes);
  EXPECT_EQ(console.size, 25);   // an underline
  Play("\a\x1b[6n\x1b[?1049h");  // the bell; a query and a mode it does not know
  EXPECT_EQ(console.beeps, 1);
  // The cursor still stands at column 3 of this row, so any byte of the unknown sequences printed
  // as text would show here.
  EXPECT_EQ(console.chars[1].substr(0, 6), L"ab    ");
}

TEST_F(ConsoleVtTest, ASequenceOrCharacterSplitAcrossWritesIsWholeOnce) {
  // The first call ends inside the parameters and the second inside the glyph e2 94 80, which
  // exercises both vt.sequence and vt.utf8.
  Play("\x1b[4;");
  Play("7Hz\xe2\x94");
  Play("\x80");
  EXPECT_EQ(console.chars[3].substr(6, 2), L"z\u2500");
}

// The screen's own terminal bytes for a whole run played on the console
// give exactly the screen model's cells.
TEST_F(ConsoleVtTest, TheScreensTerminalFormGivesTheModelsCells) {
  std::string bytes;
  ScreenStartFullScreenForTesting(
      &bytes, true, 1, 25, 25, [] { return 'n'; }, 80);
  ScreenSetColour(ColourPair{15, 1});
  ScreenClearWindow();
  ScreenWrite("  Title\r\n");
  ScreenSetWindow(1, 6, 80, 24);
  // Forty lines go into a window of 19 rows, so the region has to scroll many times, with changing
  // colours.
  for (int i = 0; i < 40; ++i) {
    ScreenSetColour(ColourPair{static_cast<uint8_t>(i % 16), static_cast<uint8_t>(i % 8)});
    ScreenWrite("line " + std::to_string(i) + " \xc4\xfb\r\n");
  }
  ScreenSetWindow(10, 2, 40, 4);
  // These 48 characters exceed the window's 31 columns, so the text wraps well short of the
  // screen's own edge.
  ScreenWrite("narrow window text that wraps and scrolls around");
  ScreenReadKey();
  Play(bytes);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ScreenCell cell = ScreenCellAt(column, row);
      // The model holds code page 437 bytes and counts from 1, the console holds UTF-16 and counts
      // from 0, so both glyph and indexes are converted.
      EXPECT_EQ(std::wstring(1, console.chars[row - 1][column - 1]),
                Utf8ToWide(Cp437Glyph(cell.glyph)))
          << column << "," << row;
      EXPECT_EQ(console.attributes[row - 1][column - 1],
                ConsoleAttribute(cell.colour.foreground, cell.colour.background))
          << column << "," << row;
    }
  }
  ScreenFinish();
}

}  // namespace
}  // namespace platform
