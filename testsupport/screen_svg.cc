/*
 * Draws the current screen model as SVG text. ScreenSvg writes a black canvas, then the coloured
 * background runs of every row, then the glyph runs, and last the cursor. SVG paints in document
 * order, so this sequence keeps glyphs above their backgrounds. Columns and rows count from 1, and
 * each cell is 9.6 by 20 units.
 */
#include "testsupport/screen_svg.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/screen_testing.h"

namespace testsupport {

namespace {

// The PC text-mode palette, colour numbers 0 to 15.
constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
constexpr double kCellWidth = 9.6;
constexpr double kCellHeight = 20;
constexpr double kBaseline = 15;
constexpr double kFontSize = 16;

std::string Number(double value) {
  char text[32];
  // %g drops trailing zeros: 80 * 9.6 is written as 768 and 2 * 9.6 as 19.2.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Markup characters are escaped to keep the XML well formed. Codes 0 and 255 become spaces, as XML
// does not allow a NUL character.
std::string EscapedGlyph(uint8_t glyph) {
  if (glyph == '&') return "&amp;";
  if (glyph == '<') return "&lt;";
  if (glyph == '>') return "&gt;";
  if (glyph == 0 || glyph == 255) return " ";
  return std::string(platform::Cp437Glyph(glyph));
}

// Background runs that are not black, one rectangle each.
std::string RowBackgrounds(int row) {
  std::string out;
  for (int column = 1; column <= platform::kScreenColumns;) {
    const uint8_t background = platform::ScreenCellAt(column, row).colour.background;
    int end = column;
    // The bound is tested before the cell is read, so no column past the last one is asked for.
    while (end < platform::kScreenColumns &&
           platform::ScreenCellAt(end + 1, row).colour.background == background) {
      ++end;
    }
    if (background != 0) {
      // A run over columns 3 to 5 of row 2 gets x 19.2, y 20, width 28.8 and height 20.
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
std::string RowTexts(int row) {
  std::string out;
  for (int column = 1; column <= platform::kScreenColumns;) {
    const uint8_t foreground = platform::ScreenCellAt(column, row).colour.foreground;
    std::string text;
    bool blank = true;
    int end = column;
    for (;; ++end) {
      const uint8_t glyph = platform::ScreenCellAt(end, row).glyph;
      text += EscapedGlyph(glyph);
      blank = blank && (glyph == ' ' || glyph == 0 || glyph == 255);
      // A run ends at the last column or before a change of foreground; a change of background
      // alone does not split the text.
      if (end == platform::kScreenColumns ||
          platform::ScreenCellAt(end + 1, row).colour.foreground != foreground) {
        break;
      }
    }
    if (!blank) {
      // y is the baseline, not the top of the cell: row 2 gives 20 + 15 = 35.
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

}  // namespace

std::string ScreenSvg(int cursorColumn, int cursorRow) {
  const double width = platform::kScreenColumns * kCellWidth;
  const double height = platform::kScreenRows * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) +
                    "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " +
                    Number(height) + "\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";
  for (int row = 1; row <= platform::kScreenRows; ++row) out += RowBackgrounds(row);
  // Preserved white space keeps the blanks inside and at the ends of a run, which textLength
  // counts as cells.
  out += "<g font-family=\"'DejaVu Sans Mono', 'Courier New', monospace\" font-size=\"" +
         Number(kFontSize) + "\" xml:space=\"preserve\">\n";
  for (int row = 1; row <= platform::kScreenRows; ++row) out += RowTexts(row);
  out += "</g>\n";
  // The default position 0, 0 draws no cursor.
  if (cursorColumn >= 1 && cursorRow >= 1) {
    const auto colour = platform::ScreenCellAt(cursorColumn, cursorRow).colour;
    // The bar starts 3 units above the cell's lower edge and is 2 high, so in row 1 it covers 17
    // to 19, below the baseline at 15.
    out += "<rect x=\"" + Number((cursorColumn - 1) * kCellWidth) + "\" y=\"" +
           Number(cursorRow * kCellHeight - 3) + "\" width=\"" + Number(kCellWidth) +
           "\" height=\"2\" fill=\"" + kPalette[colour.foreground & 15] + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace testsupport
