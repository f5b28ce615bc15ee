// sifter-preview: sifter's run up to its list of candidates, changing
// nothing, so that the sysop sees exactly who a purge would take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Runs the preview on the command-line arguments (without the program name)
// and returns the exit code. SYSPATHS.CFG and USERFILE.DAT are found as
// sifter finds them and the options parsed with sifter's messages and stops;
// the title, the column header and the candidate lines are sifter's, then
// the summary follows the list. Every file is opened for reading only, no
// log is created, nothing is written or deleted and nobody is asked:
// "/PROMPT" is accepted and has no effect. Like RunSifter it resets the
// program's state first and needs a started screen.
int RunPreview(const std::vector<std::string>& args);

// The summary's first line: "N of M users selected." (M is the user file's
// record count).
std::string SelectedCountText(int32_t selected, int32_t records);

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
