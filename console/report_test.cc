/*
 * Drives the title, column header, candidate lines, check mark and closing screen against a screen
 * model and a real log file, and compares cells, colours, cursor and log bytes. The fixture
 * creates the log and starts the screen before each test. Tests of the list call ShowColumnHeader
 * first, because it opens the window on rows 6 to 25 in which candidate lines are then written;
 * its two lines therefore also head the expected log. PromptAsThePassDoes replays the cursor moves
 * around a question, which MarkConfirmedLine depends on to find the row it marks.
 */
#include "console/report.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "bbsfiles/log_file.h"
#include "bbsfiles/records.h"
#include "console/colour.h"
#include "console/prompt.h"
#include "console/report_testing.h"
#include "platform/screen_testing.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/temp_dir.h"
#include "testsupport/test_screen.h"

namespace console {
namespace {

using platform::ColourPair;
using testsupport::FixtureUser;
using testsupport::ScreenGlyphs;
using testsupport::UserRecordOf;

constexpr ColourPair kLightGrey{7, 0};
constexpr ColourPair kLightCyan{11, 0};
constexpr ColourPair kYellow{14, 0};
constexpr ColourPair kMagenta{5, 0};
constexpr ColourPair kLightGreen{10, 0};
constexpr ColourPair kLightRed{12, 0};
constexpr ColourPair kLightBlue{9, 0};
constexpr ColourPair kLightMagenta{13, 0};
constexpr ColourPair kWhite{15, 0};
constexpr ColourPair kDarkGrey{8, 0};

constexpr char kLine = '\xC4';
// The unsigned value of the '\xFB' that MarkConfirmedLine writes. Held in a plain char it would be
// negative where char is signed and might not equal the cell's glyph.
constexpr uint8_t kCheckMark = 251;
// Window row r is screen row kListTop + r - 1, so window row 20 is screen row 25. ScreenWhereY and
// ScreenGotoXY count in window rows, ScreenGlyphs and ScreenCellAt in screen rows.
constexpr int kListTop = 6;  // screen row of the list window's first row

const std::string kRule = "  " + std::string(74, kLine);
const std::string kHeader =
    "    UserNum Handle                    LastOn Sec  PCR  UD Ratio Flags     ";
// Four blanks, seven groups of 64 line characters together and six single blanks between them: 74
// columns, the same as kHeader.
const std::string kUnderline = "    " + std::string(7, kLine) + " " + std::string(25, kLine) + " " +
                               std::string(6, kLine) + " " + std::string(3, kLine) + " " +
                               std::string(5, kLine) + " " + std::string(8, kLine) + " " +
                               std::string(10, kLine);
const std::string kHeaderLog = kHeader + "\r\n" + kUnderline + "\r\n";

// The user the tests start from: every other byte of the record is 0.
FixtureUser SomeBody() {
  // The counts divide evenly: 20 posts over 5 calls show as 4.00 and 300 over 100 as 3.00. The
  // blanks in the flags are dropped, which leaves AC. Tests that change one field can keep the
  // other columns' text.
  FixtureUser user;
  user.handle = "SOME BODY";
  user.lastOnText = "122426";
  user.securityLevel = 10;
  user.postCount = 20;
  user.callCount = 5;
  user.uploadK = 300;
  user.downloadK = 100;
  user.flags = "A    C";
  return user;
}

// Widens only; text already longer than width comes back uncut, so an expected line that is too
// long fails the comparison instead of being trimmed to fit.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A real log in a temporary directory, reached through drive Z: (the host
// root), and the screen model with keys from a queue.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dosPath = testsupport::DosPathOf(dir_.path / "SIFTER.LOG");
    for (char& c : dosPath) {
      if (c == '/') c = '\\';
    }
    bbsfiles::CreateLog(dosPath);
    platform::ScreenStartForTesting(nullptr, testsupport::KeysFrom(&keys_));
    InitColourTable();
  }

  // Some tests have closed the log themselves by now and others leave it open; this runs after
  // both.
  void TearDown() override { bbsfiles::CloseLogQuietly(); }

  // The log's bytes as the host has them now.
  std::string LogBytes() const { return testsupport::ReadBytes(dir_.path / "SIFTER.LOG"); }

  // Expects every cell of columns from..to on the screen row in colour.
  static void ExpectColour(int row, int from, int to, ColourPair colour) {
    for (int column = from; column <= to; ++column) {
      EXPECT_EQ(platform::ScreenCellAt(column, row).colour, colour)
          << "row " << row << " column " << column;
    }
  }

  // The purge pass's moves around one prompted candidate.
  char PromptAsThePassDoes() {
    // The question is asked on the row below the candidate line, from column 6. AskYesNo ends that
    // row, so the row to wipe is one above the cursor, also when the line end scrolled the window.
    platform::ScreenGotoXY(6, platform::ScreenWhereY());
    char answer = AskYesNo("Delete this user?");
    platform::ScreenGotoXY(1, platform::ScreenWhereY() - 1);
    // 79 blanks, not 80: a character in column 80 would carry the cursor to the next row, and the
    // following ScreenGotoXY would then settle on the wrong row.
    platform::ScreenWrite(std::string(79, ' '));
    platform::ScreenGotoXY(1, platform::ScreenWhereY());
    SetCursorShape(5, 6, 7);
    // The mark comes after the wipe because MarkConfirmedLine counts its rows upwards from the
    // emptied prompt row, where the cursor now stands.
    if (answer == 'Y') MarkConfirmedLine();
    return answer;
  }

  testsupport::TempDir dir_;
  // The screen's key reader holds a pointer to this queue, so a test can refill it between prompts
  // without starting the screen again.
  std::deque<int> keys_;
};

// The exclamation mark is character 25, the last one the handle column takes; everything from the
// hyphen on must be missing on screen and in the log.
const std::string kUser7Handle = "JOHN Q. SYSOP OF THE BBS!-cut here";
// The number is padded to 6 columns and the security level to 4, and no blank is added after the
// latter: the gap before 4.00 is the level's two padding blanks plus the leading blank of the
// 5-wide post-call text. The flags start at column 65.
const std::string kUser7Line =
    "     #7     " + kUser7Handle.substr(0, 25) + " 122426 10   4.00     3.00 AC";

FixtureUser User7() {
  FixtureUser f = SomeBody();
  f.handle = kUser7Handle;
  return f;
}

TEST_F(ReportTest, TitleOnRowsOneToThreeAndInTheLog) {
  platform::ScreenWrite("junk that the clear removes");
  ShowTitle();
  EXPECT_EQ(ScreenGlyphs(1), Padded(kRule, 80));
  EXPECT_EQ(ScreenGlyphs(2), Padded("   Sifter v1.02 - VBBS User Purger", 80));
  EXPECT_EQ(ScreenGlyphs(3), Padded(kRule, 80));
  ExpectColour(1, 1, 76, kLightBlue);
  ExpectColour(2, 1, 34, kWhite);
  ExpectColour(3, 1, 76, kLightBlue);
  EXPECT_EQ(platform::ScreenWhereX(), 1);
  EXPECT_EQ(platform::ScreenWhereY(), 4);
  EXPECT_EQ(platform::ScreenColour(), kLightGrey);
  // ShowTitle leaves its lines in the log's buffer; closing the log brings them to the host file
  // before the bytes are read.
  bbsfiles::CloseLog();
  EXPECT_EQ(LogBytes(), kRule + "\r\n   Sifter v1.02 - VBBS User Purger\r\n" + kRule + "\r\n");
}

TEST_F(ReportTest, ColumnHeaderOnRowsFourAndFiveThenTheListWindow) {
  ShowTitle();
  ShowColumnHeader();
  EXPECT_EQ(ScreenGlyphs(4), Padded(kHeader, 80));
  EXPECT_EQ(ScreenGlyphs(5), Padded(kUnderline, 80));
  ASSERT_EQ(kHeader.size(), 74u);
  ASSERT_EQ(kUnderline.size(), 74u);
  // Each column name over its underline group.
  EXPECT_EQ(ScreenGlyphs(4, 5, 11), "UserNum");
  EXPECT_EQ(ScreenGlyphs(4, 13, 18), "Handle");
  EXPECT_EQ(ScreenGlyphs(4, 39, 44), "LastOn");
  EXPECT_EQ(ScreenGlyphs(4, 46, 48), "Sec");
  EXPECT_EQ(ScreenGlyphs(4, 51, 53), "PCR");
  EXPECT_EQ(ScreenGlyphs(4, 56, 63), "UD Ratio");
  EXPECT_EQ(ScreenGlyphs(4, 65, 69), "Flags");
  EXPECT_EQ(ScreenGlyphs(5, 50, 54), std::string(5, kLine));
  EXPECT_EQ(ScreenGlyphs(5, 65, 74), std::string(10, kLine));
  ExpectColour(4, 5, 74, kWhite);
  ExpectColour(5, 5, 74, kDarkGrey);
  EXPECT_EQ(platform::ScreenColour(), kDarkGrey);

  // The cursor stands at the list window's first row; a line end on its
  // last row scrolls rows 6-25 only.
  EXPECT_EQ(platform::ScreenWhereX(), 1);
  EXPECT_EQ(platform::ScreenWhereY(), 1);
  platform::ScreenWrite("first");
  EXPECT_EQ(ScreenGlyphs(kListTop, 1, 5), "first");
  // From window row 1, the first 19 line ends reach row 20 and the last one scrolls once, which is
  // enough to push "first" out of the window.
  for (int i = 0; i < 20; ++i) platform::ScreenWrite("\r\n");
  EXPECT_EQ(platform::ScreenWhereY(), 20);
  EXPECT_EQ(ScreenGlyphs(kListTop, 1, 5), "     ");
  EXPECT_EQ(ScreenGlyphs(3), Padded(kRule, 80));
  EXPECT_EQ(ScreenGlyphs(4), Padded(kHeader, 80));
  EXPECT_EQ(ScreenGlyphs(5), Padded(kUnderline, 80));

  bbsfiles::CloseLog();
  EXPECT_EQ(LogBytes(),
            kRule + "\r\n   Sifter v1.02 - VBBS User Purger\r\n" + kRule + "\r\n" + kHeaderLog);
}

// Every cell with its colour, the cursor, and where a line end goes: the
// active window shows in how the cursor moves from its last row.
std::vector<std::string> ScreenState() {
  std::vector<std::string> state;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    std::string cells;
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      platform::ScreenCell cell = platform::ScreenCellAt(column, row);
      // Glyph and colour share one string, two bytes per cell, with the colour packed as
      // foreground plus 16 times background. A cell that differs in colour alone thus makes the
      // states unequal.
      cells += static_cast<char>(cell.glyph);
      cells += static_cast<char>(cell.colour.foreground + 16 * cell.colour.background);
    }
    state.push_back(cells);
  }
  state.push_back(std::to_string(platform::ScreenWhereX()) + "," +
                  std::to_string(platform::ScreenWhereY()));
  return state;
}

TEST_F(ReportTest, ScreenPartsAndLogPartsEachDoOnlyTheirHalf) {
  ShowTitle();
  ShowColumnHeader();
  std::vector<std::string> both = ScreenState();
  // The log is still open here, so the buffered lines must be flushed before the file can be read.
  bbsfiles::LogFlush();
  std::string bothLog = LogBytes();

  // A fresh screen and log: the screen parts draw the same screen and log
  // nothing.
  bbsfiles::CloseLog();
  // Creating the log again at the same path starts it empty, so whatever is found in it later
  // comes from the calls below.
  bbsfiles::CreateLog(testsupport::DosPathOf(dir_.path) + "\\SIFTER.LOG");
  platform::ScreenStartForTesting(nullptr, [] { return -1; });
  ShowTitleOnScreen();
  ShowColumnHeaderOnScreen();
  EXPECT_EQ(ScreenState(), both);
  // From window row 1 this is 19 moves down and 6 scrolls. If the whole screen were still the
  // window, those scrolls would carry the header off row 4.
  for (int i = 0; i < 25; ++i) platform::ScreenWrite("\r\n");  // scrolls the list window only
  EXPECT_EQ(ScreenGlyphs(4), Padded(kHeader, 80));
  // Without the flush an empty file would prove nothing, as wrongly logged lines could still sit
  // in the buffer.
  bbsfiles::LogFlush();
  EXPECT_EQ(LogBytes(), "");

  // The log parts log the same lines and leave the screen alone.
  platform::ScreenStartForTesting(nullptr, [] { return -1; });
  std::vector<std::string> blank = ScreenState();
  LogTitle();
  LogColumnHeader();
  EXPECT_EQ(ScreenState(), blank);
  bbsfiles::CloseLog();
  EXPECT_EQ(LogBytes(), bothLog);
  EXPECT_EQ(bothLog,
            kRule + "\r\n   Sifter v1.02 - VBBS User Purger\r\n" + kRule + "\r\n" + kHeaderLog);
}

TEST_F(ReportTest, CandidateLineOfUser7InEveryColumnAndColour) {
  ShowColumnHeader();
  // ShowColumnHeader leaves dark grey behind, and the line's first five blanks come before its
  // first colour code. Setting the colour here fixes what those cells must show.
  platform::ScreenSetColour(kLightGrey);
  ShowCandidateLine(7, UserRecordOf(User7()));
  EXPECT_EQ(ScreenGlyphs(kListTop), Padded(kUser7Line, 80));
  EXPECT_EQ(ScreenGlyphs(kListTop, 50, 54), " 4.00");
  EXPECT_EQ(ScreenGlyphs(kListTop, 56, 63), "    3.00");
  EXPECT_EQ(ScreenGlyphs(kListTop, 65, 66), "AC");
  // Several spans run one column past their text because the blank is written before the next
  // colour code: column 38 is still white, 45 light grey, 55 light red and 64 yellow.
  struct Span {
    int from, to;
    ColourPair colour;
  } spans[] = {
      {1, 5, kLightGrey},  {6, 6, kMagenta},     {7, 12, kLightMagenta},
      {13, 38, kWhite},    {39, 45, kLightGrey}, {46, 49, kLightGreen},
      {50, 55, kLightRed}, {56, 64, kYellow},    {65, 66, kLightCyan},
  };
  for (const Span& s : spans) ExpectColour(kListTop, s.from, s.to, s.colour);
  EXPECT_EQ(platform::ScreenWhereX(), 1);
  EXPECT_EQ(platform::ScreenWhereY(), 2);
  EXPECT_EQ(platform::ScreenColour(), kLightCyan);  // no reset at the line end
}

// The widths are minimums, so long values shift what follows. -1000 takes 5 columns instead of 4,
// 250 / 2 = 125.00 takes 6 instead of 5, and 123456.00 takes 9 instead of 8. The flags therefore
// start at column 68 instead of 65, and the security level and post-call figure touch.
TEST_F(ReportTest, WideNumbersPushTheLineRight) {
  FixtureUser f = User7();
  f.securityLevel = -1000;
  f.postCount = 250;
  f.callCount = 2;
  f.downloadK = 0;
  f.uploadK = 123456;
  ShowColumnHeader();
  ShowCandidateLine(7, UserRecordOf(f));
  const std::string expected =
      "     #7     " + kUser7Handle.substr(0, 25) + " 122426 -1000125.00 123456.00 AC";
  EXPECT_EQ(ScreenGlyphs(kListTop), Padded(expected, 80));
  ExpectColour(kListTop, 46, 50, kLightGreen);
  ExpectColour(kListTop, 51, 57, kLightRed);
  ExpectColour(kListTop, 58, 67, kYellow);
  ExpectColour(kListTop, 68, 69, kLightCyan);
  LogPurgedUser(7, UserRecordOf(f));
  // The header was still buffered until now; the flush in LogPurgedUser writes it out together
  // with the user's line.
  EXPECT_EQ(LogBytes(), kHeaderLog + expected + "\r\n");
}

struct LogCase {
  const char* name;
  int32_t userNumber;
  FixtureUser fields;
  std::string line;
};

// Takes a plain function pointer, so the lambdas passed in can't capture anything. Fields they
// leave alone keep SomeBody's values.
FixtureUser With(void (*change)(FixtureUser&)) {
  FixtureUser f = SomeBody();
  change(f);
  return f;
}

TEST_F(ReportTest, LogLinesOfTrickyNumbers) {
  const std::string head = "SOME BODY" + std::string(16, ' ') + " 122426 ";
  // 1/8, 9/200 and 1999/200 are 0.125, 0.045 and 9.995, all halves in the third decimal, and each
  // goes up. Zero or negative calls give 0.00 without dividing, and zero or negative downloads
  // show the uploads themselves with .00 added. User number 123456 fills its column exactly, while
  // 1234567 pushes the rest one place right.
  const LogCase cases[] = {
      {"user 7", 7, User7(), kUser7Line},
      {"1/8 rounds half away", 1, With([](FixtureUser& f) { f.postCount = 1, f.callCount = 8; }),
       "     #1     " + head + "10   0.13     3.00 AC"},
      {"9/200", 2, With([](FixtureUser& f) { f.postCount = 9, f.callCount = 200; }),
       "     #2     " + head + "10   0.05     3.00 AC"},
      {"1999/200", 3, With([](FixtureUser& f) { f.postCount = 1999, f.callCount = 200; }),
       "     #3     " + head + "10  10.00     3.00 AC"},
      {"negative counters", 4,
       With([](FixtureUser& f) { f.postCount = -20, f.uploadK = -300, f.securityLevel = -5; }),
       "     #4     " + head + "-5  -4.00    -3.00 AC"},
      {"negative calls and downloads", 5,
       With([](FixtureUser& f) { f.callCount = -3, f.downloadK = -7, f.uploadK = 9; }),
       "     #5     " + head + "10   0.00     9.00 AC"},
      {"no calls, no downloads, uploads 123", 6,
       With([](FixtureUser& f) { f.callCount = 0, f.downloadK = 0, f.uploadK = 123; }),
       "     #6     " + head + "10   0.00   123.00 AC"},
      {"no downloads, uploads -5", 8, With([](FixtureUser& f) { f.downloadK = 0, f.uploadK = -5; }),
       "     #8     " + head + "10   4.00    -5.00 AC"},
      {"no downloads, uploads 123456", 9,
       With([](FixtureUser& f) { f.downloadK = 0, f.uploadK = 123456; }),
       "     #9     " + head + "10   4.00 123456.00 AC"},
      {"5-character security text", 10, With([](FixtureUser& f) { f.securityLevel = 10000; }),
       "     #10    " + head + "10000 4.00     3.00 AC"},
      {"digits and lower-case letters in flags", 123456,
       With([](FixtureUser& f) { f.flags = "1aB z9-Q.~Z"; }),
       "     #123456" + head + "10   4.00     3.00 aBzQZ"},
      {"no letters in flags", 1234567, With([](FixtureUser& f) { f.flags = "12 ;"; }),
       "     #1234567" + head + "10   4.00     3.00 "},
      {"largest quotients", 11, With([](FixtureUser& f) {
         // The extremes of a 32-bit count over 1 must come out in full, with neither overflow nor
         // cutting to the column width.
         f.postCount = -2147483648, f.callCount = 1, f.uploadK = 2147483647, f.downloadK = 1;
       }),
       "     #11    " + head + "10  -2147483648.00 2147483647.00 AC"},
  };
  // All cases append to one log, so each comparison covers the earlier lines as well as the new
  // one.
  std::string expected;
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogPurgedUser(c.userNumber, UserRecordOf(c.fields));
    expected += c.line + "\r\n";
    EXPECT_EQ(LogBytes(), expected);  // on the host at once, not left in the buffer
  }
}

TEST_F(ReportTest, ByteThreeInTheHandleIsAColourCodeOnScreenOnly) {
  FixtureUser f = User7();
  // An octal escape takes at most three digits, so this is byte 3 followed by the character 1.
  // Both count among the 25 bytes kept of the handle, which leaves 23 visible letters, A to W.
  f.handle = "AB\0031CDEFGHIJKLMNOPQRSTUVWXYZ";
  ShowColumnHeader();
  ShowCandidateLine(7, UserRecordOf(f));
  // The code and its character take no column: the line is two shorter.
  EXPECT_EQ(ScreenGlyphs(kListTop),
            Padded("     #7     ABCDEFGHIJKLMNOPQRSTUVW 122426 10   4.00     3.00 AC", 80));
  ExpectColour(kListTop, 13, 14, kWhite);
  ExpectColour(kListTop, 15, 36, kLightCyan);
  ExpectColour(kListTop, 37, 43, kLightGrey);

  LogPurgedUser(7, UserRecordOf(f));
  EXPECT_EQ(
      LogBytes(),
      kHeaderLog + "     #7     AB\0031CDEFGHIJKLMNOPQRSTUVW 122426 10   4.00     3.00 AC\r\n");
}

TEST_F(ReportTest, ByteThreeEndingTheLastOnTextEndsItsPart) {
  FixtureUser f = User7();
  // Byte 3 is the last byte of the handle part, with no code character behind it.
  // ShowCandidateLine writes its parts in separate calls; joined into one string, the byte would
  // take the blank before the security level as its code.
  f.lastOnText = "12345\003";
  ShowColumnHeader();
  ShowCandidateLine(7, UserRecordOf(f));
  EXPECT_EQ(
      ScreenGlyphs(kListTop),
      Padded("     #7     " + kUser7Handle.substr(0, 25) + " 12345 10   4.00     3.00 AC", 80));
  ExpectColour(kListTop, 39, 44, kLightGrey);  // the colour stays as it was
  ExpectColour(kListTop, 45, 48, kLightGreen);
  LogPurgedUser(7, UserRecordOf(f));
  EXPECT_EQ(LogBytes(), kHeaderLog + "     #7     " + kUser7Handle.substr(0, 25) +
                            " 12345\003 10   4.00     3.00 AC\r\n");
}

TEST_F(ReportTest, PromptedCandidatesNoThenYesByEnterThenYesByScanCode) {
  // The first prompt drops x, 0 and 72 and takes n; the second takes Enter; the third drops 0 and
  // reads scan code 89 as Y.
  keys_ = {'x', 0, 72, 'n', 13, 0, 89};
  ShowColumnHeader();
  const std::string lines[] = {
      "     #1     " + Padded("ONE", 25) + " 122426 10   4.00     3.00 AC",
      "     #2     " + Padded("TWO", 25) + " 122426 10   4.00     3.00 AC",
      "     #3     " + Padded("THREE", 25) + " 122426 10   4.00     3.00 AC",
  };
  const char* handles[] = {"ONE", "TWO", "THREE"};
  const char answers[] = {'N', 'Y', 'Y'};
  for (int i = 0; i < 3; ++i) {
    FixtureUser f = SomeBody();
    f.handle = handles[i];
    ShowCandidateLine(i + 1, UserRecordOf(f));
    EXPECT_EQ(PromptAsThePassDoes(), answers[i]);
    EXPECT_EQ(platform::ScreenWhereX(), 1);
    // Each wiped prompt row is reused by the next candidate line, so three questions use up no
    // rows of the list.
    EXPECT_EQ(platform::ScreenWhereY(), i + 2);  // the emptied prompt row
    EXPECT_EQ(platform::ScreenCursorStartByte(), 5);
    EXPECT_EQ(platform::ScreenCursorEndByte(), 6);
  }
  EXPECT_TRUE(keys_.empty());
  EXPECT_EQ(ScreenGlyphs(kListTop), Padded(lines[0], 80));
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(platform::ScreenCellAt(1, kListTop + i).glyph, kCheckMark);
    EXPECT_EQ(platform::ScreenCellAt(1, kListTop + i).colour, kYellow);
    // Compared from column 2, since the mark has replaced the first of the line's leading blanks.
    EXPECT_EQ(ScreenGlyphs(kListTop + i, 2), Padded(lines[i], 80).substr(1));
  }
  EXPECT_EQ(ScreenGlyphs(kListTop + 3), std::string(80, ' '));
  ExpectColour(kListTop + 3, 1, 79, kLightGrey);
  EXPECT_EQ(platform::ScreenColour(), kLightGrey);
}

TEST_F(ReportTest, PromptOnTheLastRowScrollsAndTheMarkFollowsTheLine) {
  keys_ = {'y'};
  ShowColumnHeader();
  for (int i = 0; i < 19; ++i) platform::ScreenWrite("\r\n");
  ASSERT_EQ(platform::ScreenWhereY(), 20);
  ShowCandidateLine(7, UserRecordOf(User7()));
  ASSERT_EQ(PromptAsThePassDoes(), 'Y');

  // The candidate's line end and the question's line end scroll once each, so the line moves from
  // screen row 25 to 23. The prompt ends up on screen row 24, which is window row 19.
  EXPECT_EQ(platform::ScreenWhereY(), 19);  // the emptied prompt row
  EXPECT_EQ(platform::ScreenCellAt(1, 23).glyph, kCheckMark);
  EXPECT_EQ(ScreenGlyphs(23, 2), Padded(kUser7Line, 80).substr(1));
  EXPECT_EQ(ScreenGlyphs(24), std::string(80, ' '));
  EXPECT_EQ(ScreenGlyphs(25), std::string(80, ' '));
  EXPECT_EQ(ScreenGlyphs(5), Padded(kUnderline, 80));
}

TEST_F(ReportTest, AWrappedCandidateLineIsMarkedOnItsFirstRow) {
  // 64 columns come before the flags. 26 letters make 90 columns and wrap; 16 make exactly 80,
  // where the cursor has already moved to the next row when the line end comes. Both lines count
  // as two rows.
  struct WrapCase {
    std::string flags;
    std::string continuation;  // glyphs at the start of the row below the line
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "QRSTUVWXYZ"},  // 90 columns
      {"ABCDEFGHIJKLMNOP", "          "},            // exactly 80: a blank row follows
  };
  ShowColumnHeader();
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.flags);
    keys_ = {'y'};
    platform::ScreenClearWindow();
    FixtureUser f = User7();
    f.flags = c.flags;
    ShowCandidateLine(7, UserRecordOf(f));
    ASSERT_EQ(PromptAsThePassDoes(), 'Y');
    EXPECT_EQ(platform::ScreenCellAt(1, kListTop).glyph, kCheckMark);
    EXPECT_EQ(ScreenGlyphs(kListTop, 65, 80), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(ScreenGlyphs(kListTop + 1, 1, 10), c.continuation);
    EXPECT_EQ(platform::ScreenWhereX(), 1);
    EXPECT_EQ(platform::ScreenWhereY(), 3);  // the emptied prompt row
    EXPECT_EQ(ScreenGlyphs(kListTop + 2), std::string(80, ' '));
  }
}

// The rows a candidate line took are the cursor's: a handle's control bytes
// move the cursor (or not) as they do on the screen, and the window may
// scroll meanwhile. The mark goes in front of the line's first row, the
// prompt row stays where the pass left the cursor.
TEST_F(ReportTest, MarkFollowsTheCursorWhateverTheHandleDid) {
  struct MarkCase {
    const char* name;
    std::string handle;
    std::string flags;
    int startRow;          // window row the line starts on
    int markedRow;         // screen row of the mark
    int promptRow;         // window row of the emptied prompt row afterwards
    // Counting bytes would go wrong here: with four bells the line has 80 of them but fills 76
    // columns and stays on one row. The four returns send the cursor to column 1, where the
    // handle's padding blanks overwrite the number.
    std::string firstRow;  // columns 2-16 of the marked row
  } cases[] = {
      {"bells take no column", "Bell\a\a\a\a", "ABCDEFGHIJKLMNOP", 1, 6, 2, "    #7     Bell"},
      {"backspaces go back", "Bell\b\b\b\b", "ABCDEFGHIJKLMNOP", 1, 6, 2, "    #7         "},
      {"line feeds go down", "Bell\n\n\n\n", "ABCDEFGHIJKLMNOP", 1, 6, 6, "    #7     Bell"},
      {"returns go back to column 1", "Bell\r\r\r\r", "ABCDEFGHIJKLMNOP", 1, 6, 2,
       "               "},
      {"a colour code takes no column", "Bell\0035", "ABCDEFGHIJKLMNOPQ", 1, 6, 2,
       "    #7     Bell"},
      // From the window's last row: the line wraps and ends with two scrolls,
      // the question scrolls once more.
      {"wrapped on the last row", "WIDE", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 20, 22, 19,
       "    #7     WIDE"},
      {"line feeds on the last row", "Bell\n\n\n\n", "", 20, 19, 19, "    #7     Bell"},
  };
  ShowColumnHeader();
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    keys_ = {'y'};
    platform::ScreenClearWindow();
    // ScreenClearWindow has put the cursor on window row 1, so startRow - 1 line ends bring it to
    // the starting row without scrolling.
    for (int row = 1; row < c.startRow; ++row) platform::ScreenWrite("\r\n");
    FixtureUser f = User7();
    f.handle = c.handle;
    f.flags = c.flags;
    ShowCandidateLine(7, UserRecordOf(f));
    ASSERT_EQ(PromptAsThePassDoes(), 'Y');
    // All of column 1 in the list window is searched, so a second mark on another row fails the
    // test even when the expected row has one.
    int marks = 0;
    for (int row = kListTop; row <= 25; ++row)
      marks += platform::ScreenCellAt(1, row).glyph == kCheckMark;
    EXPECT_EQ(marks, 1);
    // In the case wrapped on the last row, two scrolls by the line and one by the question lift
    // its first row from screen row 25 to 22. With four line feeds it is five and one, from 25 to
    // 19.
    EXPECT_EQ(platform::ScreenCellAt(1, c.markedRow).glyph, kCheckMark);
    EXPECT_EQ(ScreenGlyphs(c.markedRow, 2, 16), c.firstRow);
    EXPECT_EQ(platform::ScreenWhereX(), 1);
    EXPECT_EQ(platform::ScreenWhereY(), c.promptRow);
    EXPECT_EQ(ScreenGlyphs(kListTop + c.promptRow - 1), std::string(80, ' '));
  }
}

TEST_F(ReportTest, ClosingScreenClearsTheWholeScreen) {
  ShowTitle();
  ShowColumnHeader();
  ShowCandidateLine(7, UserRecordOf(User7()));
  bbsfiles::CloseLog();
  ShowClosing();
  EXPECT_EQ(ScreenGlyphs(1), Padded("Sifter is maintained by the Sifter developers.", 80));
  // Column 7 is the blank after the name; it comes before the code for light grey and so keeps
  // light blue.
  ExpectColour(1, 1, 7, kLightBlue);
  ExpectColour(1, 8, 46, kLightGrey);
  EXPECT_EQ(ScreenGlyphs(2), Padded("      Thank you for using Sifter.", 80));
  ExpectColour(2, 1, 33, kLightGrey);
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(ScreenGlyphs(row), std::string(80, ' '));
  EXPECT_EQ(platform::ScreenWhereX(), 1);
  EXPECT_EQ(platform::ScreenWhereY(), 3);  // the whole screen is the window again
  // With the whole screen as window, a line end on row 25 scrolls everything up by one, and the
  // second closing line arrives on row 1.
  platform::ScreenGotoXY(1, 25);
  platform::ScreenWrite("\r\n");
  EXPECT_EQ(ScreenGlyphs(1), Padded("      Thank you for using Sifter.", 80));
}

}  // namespace
}  // namespace console
