// Hints for the sysop: lines that explain a stop in the host's terms (the
// host folder a DOS path became, why the host refused it, which variable to
// set). The designed messages stay as they are on standard output; hints
// are collected during the run and go to standard error only after the
// terminal has been handed back (ScreenFinish), so they never disturb the
// screen and a pipe of the screen's lines never carries them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Names the program the hints come from ("sifter"): from then on each line
// TakeHints gives starts with the name and ": ", as a POSIX tool's messages
// on standard error do. Without it the lines are given as they were added.
void SetHintSource(std::string programName);

// Adds one line (without its line end) to the hints of this run.
void AddHint(std::string line);

// The hints collected so far, in the order they were added, each with its
// control bytes shown visibly (platform/shown_text.h); they are then
// forgotten. ScreenFinish writes them to standard error this way.
std::vector<std::string> TakeHints();

}  // namespace platform
