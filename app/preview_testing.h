// Test entry to the preview's summary.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace app {

// Where the command the preview shows must run to do what the preview
// showed: the folder to start it in ("" for none) and the drive settings in
// effect.
struct CommandPlace {
  std::string folder;
  std::vector<platform::HostDriveSetting> drives;
};

// The sifter command that purges what the preview listed, as lines to paste
// into a POSIX shell: "cd FOLDER &&" on a line of its own when place names a
// folder, then each drive setting as an assignment (NAME=value), "sifter",
// and the words of the command line that sifter acts on (OptionWords), each
// value and word made safe by ShellWord. A screen line longer than the
// screen would wrap (and the line form would break it), so that command is
// cut at word breaks into lines of at most 79 columns, every line but the
// last ending in " \" and every line after its first indented by two
// spaces; only a single word wider than that makes a longer line.
//
// For Windows' command prompt (shell kWindowsCmd) the same, in its words:
// "cd /d FOLDER && ^", each drive setting as set "NAME=value" && (the
// value as it is, in the quotes that keep cmd.exe from taking a blank into
// it), "sifter"
// and the words made safe by CmdWord, every line but the last ending in
// " ^" (cmd.exe's line continuation). The settings then stay in that
// command prompt, as cmd.exe's set does.
std::vector<std::string> PurgeCommandLines(const std::vector<std::string>& args,
                                           const CommandPlace& place = {},
                                           platform::HostShell shell = platform::HostShell::kPosix);

// A word as the command prompt and a Windows program's argument parser
// read it back unchanged: as it is when it holds only letters, digits and
// \ / = . _ , : + - (and does not start with "="), otherwise in double
// quotes, a double quote inside written as \" and the backslashes before
// one doubled. (The command prompt expands %NAME% even in quotes where
// NAME is set; a word holding one is shown all the same.)
std::string CmdWord(const std::string& word);

// A word as a POSIX shell reads it back unchanged: as it is when it holds
// only letters, digits and / = . _ , : + - (and does not start with "="),
// otherwise in single quotes, a single quote inside written as '\''.
std::string ShellWord(const std::string& word);

}  // namespace app
