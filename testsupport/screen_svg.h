// A picture of the screen model: the 80 x 25 cells, with their
// glyphs and colours, as an SVG image (for the README's screenshot).
#pragma once

#include <string>

namespace testsupport {

// The screen as it is now (platform::ScreenCellAt), drawn cell by cell in
// the PC's 16 colours, with the cursor as an underline when `cursorColumn`
// and `cursorRow` (absolute screen position) are given.
std::string ScreenSvg(int cursorColumn = 0, int cursorRow = 0);

}  // namespace testsupport
