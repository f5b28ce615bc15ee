// The program's own stops: each writes its message at the cursor and ends
// the run with exit code 0. The screen is not cleared and no closing lines
// follow.
#pragma once

#include <string>

namespace console {

// SYSPATHS.CFG found neither in the current directory nor along PATH: four
// plain lines in the screen's current colours.
[[noreturn]] void StopWithoutSystemPaths();

// USERFILE.DAT found neither in the current directory nor in the data
// directory: "*** Error: USERFILE Not Found!" in colour.
[[noreturn]] void StopWithoutUserFile();

// An option value that can't be read: "*** ERROR: Parameter format incorrect
// - " in colour and the argument exactly as typed.
[[noreturn]] void StopOnBadOption(const std::string& argument);

}  // namespace console
