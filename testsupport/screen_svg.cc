/*
 * Draws a grid of text cells as an SVG string. ScreenSvg copies the screen model into a grid and
 * hands it to CellsSvg, which paints a black ground, then the background runs, the texts and last
 * the cursor. Columns and rows count from 1 throughout, so the vectors are indexed with one less.
 */
#include "testsupport/screen_svg.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/screen_testing.h"

namespace testsupport {

namespace {

using Grid = std::vector<std::vector<SvgCell>>;

// The PC text-mode palette, colour numbers 0 to 15.
constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
constexpr double kCellWidth = 9.6;
constexpr double kCellHeight = 20;
constexpr double kBaseline = 15;
constexpr double kFontSize = 16;

// %g drops trailing zeros and keeps six significant digits, so 3 * 9.6 is written as 28.8 without
// binary rounding noise.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Compares the whole glyph, so it works for one cell's glyph at a time, not for a joined text.
std::string EscapedGlyph(const std::string& glyph) {
  if (glyph == "&") return "&amp;";
  if (glyph == "<") return "&lt;";
  if (glyph == ">") return "&gt;";
  return glyph;
}

// Background runs that are not black, one rectangle each.
std::string RowBackgrounds(const std::vector<SvgCell>& cells, int row) {
  std::string out;
  const int columns = static_cast<int>(cells.size());
  for (int column = 1; column <= columns;) {
    const uint8_t background = cells[column - 1].background;
    // end is the run's last column, counted from 1, so cells[end] is the cell after it.
    // Backgrounds 1, 1, 0 give a first run with column 1 and end 2: x 0, width 19.2.
    int end = column;
    while (end < columns && cells[end].background == background) ++end;
    // Black needs no rectangle, as CellsSvg has already filled the picture with it.
    if (background != 0) {
      out += "<rect x=\"" + Number((column - 1) * kCellWidth) + "\" y=\"" +
             Number((row - 1) * kCellHeight) + "\" width=\"" +
             Number((end - column + 1) * kCellWidth) + "\" height=\"" + Number(kCellHeight) +
             "\" fill=\"" + kPalette[background & 7] + "\"/>\n";
    }
    column = end + 1;
  }
  return out;
}

// Runs of one foreground colour, each a text stretched to its cells, so the
// grid holds whatever monospace font the viewer has. Blank runs are left out.
std::string RowTexts(const std::vector<SvgCell>& cells, int row) {
  std::string out;
  const int columns = static_cast<int>(cells.size());
  for (int column = 1; column <= columns;) {
    const uint8_t foreground = cells[column - 1].foreground;
    std::string text;
    bool blank = true;
    int end = column;
    // The glyph is added before the test for the run's end, so a run holds at least one cell and
    // the next one starts at end + 1.
    for (;; ++end) {
      const std::string& glyph = cells[end - 1].glyph;
      text += EscapedGlyph(glyph);
      // Spaces inside a run with other glyphs stay in the text, since textLength covers every cell
      // of the run.
      blank = blank && glyph == " ";
      if (end == columns || cells[end].foreground != foreground) break;
    }
    if (!blank) {
      out += "<text x=\"" + Number((column - 1) * kCellWidth) + "\" y=\"" +
             Number((row - 1) * kCellHeight + kBaseline) + "\" textLength=\"" +
             Number((end - column + 1) * kCellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + kPalette[foreground & 15] + "\">" +
             text + "</text>\n";
    }
    column = end + 1;
  }
  return out;
}

// The model's cells; bytes 0 and 255 are drawn blank.
Grid ScreenGrid() {
  Grid rows(platform::kScreenRows);
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      // ScreenCellAt takes the column first, then the row, both from 1.
      const platform::ScreenCell cell = platform::ScreenCellAt(column, row);
      std::string glyph = cell.glyph == 0 || cell.glyph == 255
                              ? std::string(" ")
                              : std::string(platform::Cp437Glyph(cell.glyph));
      rows[row - 1].push_back({glyph, cell.colour.foreground, cell.colour.background});
    }
  }
  return rows;
}

}  // namespace

std::string CellsSvg(const Grid& rows, int cursorColumn, int cursorRow) {
  // The first row sets the picture's width, so the rows are expected to be equally long.
  const size_t columns = rows.empty() ? 0 : rows.front().size();
  const double width = static_cast<double>(columns) * kCellWidth;
  const double height = static_cast<double>(rows.size()) * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) +
                    "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " +
                    Number(height) + "\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  // SVG paints later elements over earlier ones: all backgrounds must come before the texts, or
  // they would cover the glyphs.
  for (size_t row = 0; row < rows.size(); ++row) {
    out += RowBackgrounds(rows[row], static_cast<int>(row + 1));
  }
  // Without xml:space="preserve" a viewer would collapse the spaces within a run and stretch the
  // remaining glyphs over the wrong cells.
  out += "<g font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" font-size=\"" +
         Number(kFontSize) + "\" xml:space=\"preserve\">\n";
  for (size_t row = 0; row < rows.size(); ++row) {
    out += RowTexts(rows[row], static_cast<int>(row + 1));
  }
  out += "</g>\n";
  // The default 0 for either value means no cursor. Otherwise the position must lie inside the
  // grid, as it indexes rows directly.
  if (cursorColumn >= 1 && cursorRow >= 1) {
    const SvgCell& cell = rows[cursorRow - 1][cursorColumn - 1];
    // The underline takes the colour of the cell's text and sits just above the cell's lower edge:
    // in row 1 it starts at y = 20 - 3 = 17 and is 2 high, below the baseline at 15.
    out += "<rect x=\"" + Number((cursorColumn - 1) * kCellWidth) + "\" y=\"" +
           Number(cursorRow * kCellHeight - 3) + "\" width=\"" + Number(kCellWidth) +
           "\" height=\"2\" fill=\"" + kPalette[cell.foreground & 15] + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

std::string ScreenSvg(int cursorColumn, int cursorRow) {
  return CellsSvg(ScreenGrid(), cursorColumn, cursorRow);
}

}  // namespace testsupport
