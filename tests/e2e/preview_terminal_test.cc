// sifter-preview on a real pseudo terminal, read through a terminal
// emulator: the reasons below each listed user on the 80 x 25 screen, and
// the chart of --counts in the screen's colours as lines that the terminal
// keeps, plain with NO_COLOR. Also makes the README's picture of the chart
// on the demo BBS from the terminal's cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/vterm_screen.h"
#include "testsupport/bbs_fixture.h"
#include "testsupport/posix/pty_child.h"
#include "testsupport/run_program.h"
#include "testsupport/screen_svg.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sifter_test::VtermScreen;

// Room for the whole chart of the demo BBS, which holds every flag letter.
constexpr int kRows = 120;

struct PtyChild : testsupport::PtyChild {
  VtermScreen term;

  PtyChild(int rows, int columns) : testsupport::PtyChild(rows, columns), term(rows, columns) {
    onOutput = [this](std::string_view bytes) {
      term.Feed(bytes);
      return std::exchange(term.replies, std::string());
    };
  }

  int LastRowUsed() const {
    int last = 0;
    for (int row = 1; row <= term.rows; ++row)
      if (!term.RowText(row).empty()) last = row;
    return last;
  }
};

std::string Today() {
  std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
  return text;
}

// The demo BBS of scripts/demo.sh, made for today, below dir.
fs::path MakeDemo(const fs::path& dir) {
  const fs::path drive = dir / "c";
  testsupport::RunResult made = testsupport::RunProgram(
      {SIFTER_MKBBS_PROGRAM, {drive.string(), "--now", Today()}, dir, {}, {}});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return drive;
}

// The preview of the demo's criteria on an 80-column terminal.
void RunPreview(PtyChild& child, const fs::path& drive, std::vector<std::string> args,
                bool noColour) {
  std::map<std::string, std::string> environment = {{"PATH", "/usr/bin:/bin"},
                                                    {"TERM", "xterm"},
                                                    {"SIFTER_DRIVE_C", drive.string()},
                                                    {"SIFTER_JOURNAL", "off"}};
  if (noColour) environment["NO_COLOR"] = "1";
  args.push_back("/NOTCALLED=730");
  args.push_back("/MAXSEC=99");
  child.StartProgram(SIFTER_PREVIEW_PROGRAM, args, drive / "VBBS", environment);
  EXPECT_EQ(child.Wait(), 0) << child.raw;
}

void RunChart(PtyChild& child, const fs::path& drive, bool noColour) {
  RunPreview(child, drive, {"--counts"}, noColour);
}

// The row whose text starts with text, 0 for none.
int RowStartingWith(const PtyChild& child, const std::string& text) {
  for (int row = 1; row <= child.term.rows; ++row)
    if (child.term.RowText(row).starts_with(text)) return row;
  return 0;
}

// The screen drawn in place: the designed header and candidate columns,
// and below each candidate line the reasons, in cyan, from column 13.
TEST(PreviewTerminalTest, TheReasonsBelowEachUserOnTheScreen) {
  testsupport::TempDir dir;
  const fs::path drive = MakeDemo(dir.path);
  PtyChild child(25, 80);
  RunPreview(child, drive, {}, false);
  EXPECT_EQ(child.term.RowText(4),
            "    UserNum Handle                    LastOn Sec  PCR  UD Ratio Flags");
  int candidates = 0;
  for (int row = 6; row < 25; ++row) {
    if (!child.term.RowText(row).starts_with("     #")) continue;
    ++candidates;
    const std::string reasons = child.term.RowText(row + 1);
    EXPECT_TRUE(reasons.starts_with(std::string(12, ' ') + "\u2514 /NOTCALLED: ")) << reasons;
    EXPECT_TRUE(reasons.ends_with(" days")) << reasons;
    EXPECT_EQ(child.term.Cell(13, row + 1).foreground, 3);
    EXPECT_EQ(child.term.Cell(15, row + 1).foreground, 3);
    // The candidate line's columns as designed: the number sign, the
    // handle from column 13.
    EXPECT_EQ(child.term.Cell(6, row).text, U"#");
    EXPECT_EQ(child.term.Cell(6, row).foreground, 5);
    EXPECT_EQ(child.term.Cell(13, row).foreground, 15);
  }
  EXPECT_GE(candidates, 3) << child.term.RowText(6);
  for (int row = 1; row <= 25; ++row) {
    const std::u32string last = child.term.Cell(80, row).text;
    EXPECT_TRUE(last.empty() || last == U" ") << row;
  }
}

TEST(CountsChartTest, OnATerminalInTheScreensColoursAsLinesItKeeps) {
  testsupport::TempDir dir;
  const fs::path drive = MakeDemo(dir.path);
  PtyChild child(kRows, 80);
  RunChart(child, drive, false);

  // Lines one after another from the terminal's first row, not a screen
  // drawn in place: every one is still there, none beyond 79 columns.
  EXPECT_EQ(child.term.linesScrolledOff, 0);
  EXPECT_EQ(child.term.RowText(2), "   Sifter v1.02 - VBBS User Purger");
  const int last = child.LastRowUsed();
  ASSERT_GT(last, 40) << "the whole chart";
  for (int row = 1; row <= last; ++row) EXPECT_EQ(child.term.Cell(80, row).text, U"") << row;
  const int days = RowStartingWith(child, "Days since the last call (/NOTCALLED=)");
  ASSERT_GT(days, 0);
  EXPECT_EQ(child.term.Cell(1, days).foreground, 15);  // white
  // The value given, marked in yellow; its bar in light green, its
  // numbers beside it.
  const int given = days + 5;
  ASSERT_TRUE(child.term.RowText(given).starts_with("\u25BA")) << child.term.RowText(given);
  EXPECT_EQ(child.term.Cell(1, given).foreground, 14);
  int bar = 0;
  while (bar < 80 && child.term.Cell(bar + 1, given).text != U"\u2588") ++bar;
  ASSERT_LT(bar, 80) << "a bar";
  EXPECT_EQ(child.term.Cell(bar + 1, given).foreground, 10);
  EXPECT_EQ(child.term.Cell(bar + 1, given).background, 0);
  // A part selected only with the other options given, in green shade.
  bool shade = false;
  for (int row = days; row <= last && !shade; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (child.term.Cell(column, row).text == U"\u2592") {
        EXPECT_EQ(child.term.Cell(column, row).foreground, 2);
        shade = true;
        break;
      }
    }
  }
  EXPECT_TRUE(shade);

  // The picture of the chart for the README, from the terminal's cells.
  std::vector<std::vector<testsupport::SvgCell>> cells(static_cast<size_t>(last));
  for (int row = 1; row <= last; ++row) {
    for (int column = 1; column <= 80; ++column) {
      sifter_test::VtermCell cell = child.term.Cell(column, row);
      testsupport::SvgCell svg;
      if (!cell.text.empty()) svg.glyph = VtermScreen::Utf8(cell.text);
      svg.foreground = static_cast<uint8_t>(cell.foreground < 0 ? 7 : cell.foreground);
      svg.background = static_cast<uint8_t>(cell.background < 0 ? 0 : cell.background);
      cells[static_cast<size_t>(row - 1)].push_back(svg);
    }
  }
  const std::string svg = testsupport::CellsSvg(cells);
  EXPECT_NE(svg.find(">Days since the last call (/NOTCALLED=)"), std::string::npos);
  testsupport::WriteBytes(fs::path(SIFTER_BINARY_DIR) / "counts.svg", svg);
  if (const char* update = std::getenv("SIFTER_UPDATE_DOCS");
      update && std::string(update) == "1") {
    testsupport::WriteBytes(fs::path(SIFTER_SOURCE_DIR) / "docs/counts.svg", svg);
  }
}

TEST(CountsChartTest, PlainWithNoColor) {
  testsupport::TempDir dir;
  const fs::path drive = MakeDemo(dir.path);
  PtyChild child(kRows, 80);
  RunChart(child, drive, true);
  EXPECT_EQ(child.raw.find("\x1b["), std::string::npos) << "no escape sequence at all";
  EXPECT_GT(RowStartingWith(child, "Days since the last call (/NOTCALLED=)"), 0);
}

}  // namespace
