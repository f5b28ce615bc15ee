// Test entry to the screen: the model started on a string instead of the
// host's terminal, and the model's state read back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/screen.h"
#include "platform/screen_model.h"

namespace platform {

// Starts the model with the line form going into *lineForm (not owned, may
// be null) and keys taken from keySource (a result below 0 is end of input).
// The cursor starts at column 1, row 1 of a blank light-grey-on-black
// screen.
void ScreenStartForTesting(std::string* lineForm, std::function<int()> keySource);

// Starts the model drawn in full-screen form into *terminalBytes, as onto a
// terminal of terminalRows rows whose cursor stands at column, row (the
// answer to the cursor position query), with keys from keySource (a result
// below 0 is end of input; one byte a key), terminalColumns wide. colours
// false acts as NO_COLOR. The bytes can then be read through a terminal
// emulator.
void ScreenStartFullScreenForTesting(std::string* terminalBytes, bool colours, int column, int row,
                                     int terminalRows, std::function<int()> keySource,
                                     int terminalColumns = kScreenColumns);

ColourPair ScreenColour();                     // the current colour pair
ScreenCell ScreenCellAt(int column, int row);  // absolute screen position
uint8_t ScreenCursorStartByte();               // as last handed to the video service
uint8_t ScreenCursorEndByte();
int ScreenBellCount();

}  // namespace platform
