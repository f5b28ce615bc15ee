// The run from start to exit.
#pragma once

#include <string>
#include <vector>

namespace app {

// Runs Sifter on the command-line arguments (without the program name) and
// returns the exit code. Every stop inside ends up here: the log is written
// out and closed, and the code returned. The screen must have been started
// (platform::ScreenStart or ScreenStartForTesting); RunSifter resets every
// other piece of program state, so a test can run it many times.
int RunSifter(const std::vector<std::string>& args);

// The program's state as it is at the start of a run: no log open, the
// colour table filled, SystemPaths and PurgeOptions at their defaults.
void ResetRunState();

// Fills bbsfiles::systemPaths from the first record of SYSPATHS.CFG, found
// through the current directory and PATH, or ends the run with the four-line
// message.
void LoadSystemPaths();

}  // namespace app
