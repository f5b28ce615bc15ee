// A picture of the screen model: the 80 x 25 cells, with their
// glyphs and colours, as an SVG image (for the README's screenshot).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The screen as it is now (platform::ScreenCellAt), drawn cell by cell in
// the PC's 16 colours, with the cursor as an underline when `cursorColumn`
// and `cursorRow` (absolute screen position) are given.
std::string ScreenSvg(int cursorColumn = 0, int cursorRow = 0);

// One cell of a picture: its glyph as UTF-8 (" " for a blank one) and its
// PC colour numbers.
struct SvgCell {
  std::string glyph = " ";
  uint8_t foreground = 7;
  uint8_t background = 0;
};

// Any grid of cells, rows[row - 1][column - 1], drawn as ScreenSvg draws
// the screen (a terminal's cells, read through a terminal emulator).
std::string CellsSvg(const std::vector<std::vector<SvgCell>>& rows, int cursorColumn = 0,
                     int cursorRow = 0);

}  // namespace testsupport
