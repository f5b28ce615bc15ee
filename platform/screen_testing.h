// Test entry to the screen's full-screen form: the bytes meant for the
// terminal go into a string instead, to be read through a terminal emulator.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Starts the model drawn in full-screen form into *terminalBytes, as onto a
// terminal of terminalRows rows whose cursor stands at column, row (the
// answer to the cursor position query), with keys from keySource (a result
// below 0 is end of input; one byte a key). colours false acts as NO_COLOR.
void ScreenStartFullScreenForTesting(std::string* terminalBytes, bool colours, int column, int row,
                                     int terminalRows, std::function<int()> keySource);

}  // namespace platform
