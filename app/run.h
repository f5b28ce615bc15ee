// The run from start to exit.
#pragma once

#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "platform/journal_store.h"

namespace app {

// Runs Sifter on the command-line arguments (without the program name) and
// returns the exit code. Every stop inside ends up here: the log is written
// out and closed, and the code returned. The screen must have been started
// (platform::ScreenStart or ScreenStartForTesting); RunSifter resets every
// other piece of program state, so a test can run it many times.
//
// With a journal store, every change the run makes to the BBS is journaled
// ahead of it (journal/writer.h); without one (the default, and what
// SIFTER_JOURNAL=off gives) the run is the designed run alone.
int RunSifter(const std::vector<std::string>& args, platform::JournalStore* journal = nullptr);

// The program's run-wide state as it is at the start of a run: no log open,
// the colour table filled.
void ResetRunState();

// The first record of SYSPATHS.CFG, found through the current directory and
// every element of PATH; ends the run with the four-line message when there
// is none (and hints that name the folders searched). *expandedPath, when
// given, is set to the full name the file was opened by.
bbsfiles::SystemPaths LoadSystemPaths(std::string* expandedPath = nullptr);

// Where the run creates its log: dataDir's SIFTER.LOG.
std::string LogPath(const bbsfiles::SystemPaths& paths);

}  // namespace app
