// Test entry to the preview's summary.
#pragma once

#include <string>
#include <vector>

namespace app {

// The sifter command that purges what the preview listed: "sifter" and the
// command line's words as sifter reads them (CommandLineWords), each made
// safe to paste into a POSIX shell by ShellWord. A screen line longer than
// the screen would wrap (and the line form would break it), so the command
// is cut at word breaks into lines of at most 79 columns, every line but the
// last ending in " \" and every line after the first indented by two
// spaces; only a single word wider than that makes a longer line.
std::vector<std::string> PurgeCommandLines(const std::vector<std::string>& args);

// A word as a POSIX shell reads it back unchanged: as it is when it holds
// only letters, digits and / = . _ , : + - (and does not start with "="),
// otherwise in single quotes, a single quote inside written as '\''.
std::string ShellWord(const std::string& word);

}  // namespace app
