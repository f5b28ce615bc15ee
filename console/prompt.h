// The confirmation prompt and the cursor shapes.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// Shows question with "(Yes/No/Enter=Yes): " at the cursor, waits for Y, N
// or Enter (either letter case), shows the answer and ends the line.
// Returns 'Y' or 'N'. On a terminal's keyboard the keys typed before the
// question was shown are dropped first (platform::ScreenDiscardTypeAhead);
// from a pipe or a file every byte waiting is a key, read in order.
char AskYesNo(const std::string& question);

// Sets the cursor's start and end scan lines (out-of-range lines corrected)
// through the video service.
void SetCursorShape(int16_t startLine, int16_t endLine, int16_t largestLine, bool visible = true);

}  // namespace console
