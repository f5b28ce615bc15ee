// Words of a command line as the host's shell reads them back unchanged:
// for the commands sifter-preview and sifter-undo show, to be pasted into
// a shell (the host's is platform::HostCommandShell()).
#pragma once

#include <string>

#include "platform/host.h"

namespace app {

// The word as shell reads it back, quoted only when it must be.
//
// kPosix: as it is when it holds only letters, digits and / = . _ , : + -
// (and does not start with "="), otherwise in single quotes, a single
// quote inside written as '\''.
//
// kWindowsCmd: the command prompt and a Windows program's argument parser
// read it back: as it is when it holds only letters, digits and
// \ / = . _ , : + - (and does not start with "="), otherwise in double
// quotes, a double quote inside written as \" and the backslashes before
// one doubled, as are those at the end. (The command prompt expands
// %NAME% even in quotes where NAME is set; a word holding one is shown all
// the same.)
std::string ShellWord(const std::string& word, platform::HostShell shell);

}  // namespace app
