/*
 * Checks the colour table against a separate list of its entries, then watches coded text arrive
 * on a test screen. The list is kept as text apart from the table in colour.cc, so a slip in
 * either one shows up against the other. The writer tests first start a screen and fill the global
 * table, because WriteCoded looks its pairs up there; they then read back glyphs, cell colours,
 * the cursor and the current pair.
 */
#include "console/colour.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/screen_testing.h"
#include "testsupport/test_screen.h"

namespace console {
namespace {

using platform::ColourPair;

constexpr ColourPair kWhite{15, 0};
constexpr ColourPair kLightGrey{7, 0};

// The colour pairs that differ from white on black, as "code:fg/bg".
constexpr char kListedEntries[] =
    "0:0/0 1:0/0 2:0/0 3:0/4 4:0/4 5:0/4 6:0/4 7:0/0 8:0/0 9:0/0 10:0/0 11:0/4 12:0/0 13:0/0 "
    "14:4/6 15:0/5 16:4/7 17:4/2 18:4/4 19:4/1 20:0/6 21:0/3 22:0/2 23:4/5 24:4/7 25:4/6 26:0/0 "
    "27:0/7 28:4/1 29:4/4 30:4/1 31:4/6 32:4/3 33:0/7 34:4/7 35:0/0 36:0/0 37:0/0 38:15/4 39:0/1 "
    "40:4/7 41:4/1 42:0/0 43:0/0 44:0/0 45:8/0 46:4/7 47:4/7 48:7/0 49:11/0 50:14/0 51:5/0 "
    "52:15/1 53:10/0 54:12/0 55:9/0 56:6/0 57:3/0 58:7/0 59:11/0 60:14/0 61:5/0 62:15/1 63:10/0 "
    "64:12/0 65:2/0 66:13/0 67:15/4 68:14/4 69:11/4 70:7/4 71:9/2 72:12/6 73:9/6 74:14/1 75:11/1 "
    "76:7/1 77:15/5 78:0/3 79:0/7 80:4/7 81:1/7 82:15/7 83:12/7 84:9/7 86:0/4 87:0/1 88:0/5 "
    "89:15/2 90:15/3 91:8/0 92:12/0 93:10/0 94:14/0 95:9/0 96:13/0 193:8/0 194:12/0 195:10/0 "
    "196:14/0 197:9/0 198:13/0 199:11/0 204:15/4 205:15/2 206:15/6 207:15/1 208:15/5 209:15/3 "
    "210:15/7";

// Parses kListedEntries; the loop ends when the extraction fails at the end of the text. The
// numbers are read as int because extracting into a uint8_t would take a single character, not a
// number.
std::map<int, ColourPair> ListedEntries() {
  std::map<int, ColourPair> entries;
  std::istringstream in(kListedEntries);
  int code, foreground, background;
  char colon, slash;
  while (in >> code >> colon >> foreground >> slash >> background) {
    entries[code] = {static_cast<uint8_t>(foreground), static_cast<uint8_t>(background)};
  }
  return entries;
}

TEST(ColourTableTest, HoldsEveryListedEntryAndWhiteOnBlackElsewhere) {
  ColourTable.fill({1, 1});  // so that entries the init misses show up
  InitColourTable();
  std::map<int, ColourPair> listed = ListedEntries();
  // A repeated code would collapse in the map and a malformed entry would stop the parse early;
  // either way the count falls below 110.
  ASSERT_EQ(listed.size(), 110u);
  for (int code = 0; code < 256; ++code) {
    auto it = listed.find(code);
    ColourPair expected = it == listed.end() ? kWhite : it->second;
    EXPECT_EQ(ColourTable[code], expected) << "code " << code;
  }
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ScreenStartForTesting(nullptr, [] { return -1; });
    InitColourTable();
  }

  // Glyphs of row 1 from column 1 up to (not including) the cursor.
  static std::string WrittenGlyphs() {
    // The cursor stands one past the last glyph: after "ab" it is at column 3, so two glyphs are
    // read. This holds only while the text stays on row 1.
    return testsupport::ScreenGlyphs(1, 1, platform::ScreenWhereX() - 1);
  }
};

struct CodedCase {
  const char* name;
  std::string text;
  std::string shown;                // glyphs from column 1
  std::vector<ColourPair> colours;  // one per shown glyph
  // Can differ from the last glyph's pair, as when a code follows that glyph with no text after
  // it.
  ColourPair finalColour;
};

TEST_F(WriterTest, CodesTakeNoColumnAndSelectTheirPair) {
  // No table entry holds 4 on 0, so finding this pair afterwards proves that no code was acted on.
  const ColourPair start{4, 0};
  // The byte 0 case passes its length, 6, because a zero byte would otherwise end the string. Its
  // literal is split so that the b is not taken into the hexadecimal escape before it.
  const CodedCase cases[] = {
      {"light blue spaces", "\0037  ", "  ", {{9, 0}, {9, 0}}, {9, 0}},
      {"lower-case codes", "\003uU\003bB", "UB", {kWhite, {13, 0}}, {13, 0}},
      {"unlisted bar", "\003|x", "x", {kWhite}, kWhite},
      {"unlisted 128", "\003\x80x", "x", {kWhite}, kWhite},
      {"unlisted 192", "\003\xC0x", "x", {kWhite}, kWhite},
      {"listed 196", "\003\xC4x", "x", {{14, 0}}, {14, 0}},
      {"second marker is the code", "\003\003ab", "ab", {{0, 4}, {0, 4}}, {0, 4}},
      {"space and digit as codes", "\003 a\0035b", "ab", {{4, 3}, {10, 0}}, {10, 0}},
      {"plain text keeps the pair", "ab", "ab", {start, start}, start},
      {"empty text", "", "", {}, start},
      {"code as the last byte", "ab\0032\003", "ab", {start, start}, {14, 0}},
      {"lone marker", "\003", "", {}, start},
      {"byte 0 and 255 as codes",
       std::string("\003\0a\003\xFF"
                   "b",
                   6),
       "ab",
       {{0, 0}, kWhite},
       kWhite},
  };
  for (const CodedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own start, as the checks below expect the text at column 1 of row 1.
    platform::ScreenStartForTesting(nullptr, [] { return -1; });
    platform::ScreenSetColour(start);
    WriteCoded(c.text);
    EXPECT_EQ(WrittenGlyphs(), c.shown);
    EXPECT_EQ(platform::ScreenWhereY(), 1);
    for (size_t i = 0; i < c.colours.size(); ++i) {
      EXPECT_EQ(platform::ScreenCellAt(static_cast<int>(i) + 1, 1).colour, c.colours[i])
          << "column " << i + 1;
    }
    EXPECT_EQ(platform::ScreenColour(), c.finalColour);
  }
}

TEST_F(WriterTest, CodedLineEndsInLightGreyOnTheNextRow) {
  // B is code 66, which the table gives as 13 on 0.
  WriteCodedLine("\003BYes");
  EXPECT_EQ(platform::ScreenWhereX(), 1);
  EXPECT_EQ(platform::ScreenWhereY(), 2);
  EXPECT_EQ(platform::ScreenCellAt(1, 1).colour, (ColourPair{13, 0}));
  // Writing one more glyph shows that light grey is really in force for what follows, not just
  // reported.
  platform::ScreenWrite("x");
  EXPECT_EQ(platform::ScreenCellAt(1, 2).glyph, 'x');
  EXPECT_EQ(platform::ScreenCellAt(1, 2).colour, kLightGrey);
}

TEST_F(WriterTest, EmptyCodedLineOnlySetsLightGreyAndEndsTheLine) {
  // A pair other than light grey, so that the change made by the empty line can be seen.
  platform::ScreenSetColour({12, 0});
  platform::ScreenWrite("ab");
  WriteCodedLine("");
  EXPECT_EQ(platform::ScreenColour(), kLightGrey);
  EXPECT_EQ(platform::ScreenWhereX(), 1);
  EXPECT_EQ(platform::ScreenWhereY(), 2);
  // The cell after "ab" is still blank: the line end moved the cursor without leaving a glyph.
  EXPECT_EQ(platform::ScreenCellAt(3, 1).glyph, ' ');
}

TEST_F(WriterTest, TextWrapsAtTheWindowEdgeWithoutCountingCodes) {
  // The 79 letters fill columns 1 to 79, so b takes column 80 and c wraps to the next row. If the
  // two codes took columns, b would already have wrapped.
  WriteCoded("\0032" + std::string(79, 'a') + "\0036bc");
  EXPECT_EQ(platform::ScreenCellAt(80, 1).glyph, 'b');
  EXPECT_EQ(platform::ScreenCellAt(80, 1).colour, (ColourPair{12, 0}));
  EXPECT_EQ(platform::ScreenCellAt(1, 2).glyph, 'c');
  EXPECT_EQ(platform::ScreenWhereX(), 2);
  EXPECT_EQ(platform::ScreenWhereY(), 2);
}

}  // namespace
}  // namespace console
