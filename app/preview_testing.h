// Test entry to the preview's summary.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace app {

// Where the command the preview shows must run to do what the preview
// showed: the folder to start it in ("" for none), the drive settings in
// effect, SIFTER_JOURNAL's value ("" when unset), the folder to search for
// SYSPATHS.CFG before PATH's own ("" when the one in the folder to start in
// is found) and how to name sifter (its full path when the shell would not
// find it by its name).
struct CommandPlace {
  std::string folder;
  std::vector<platform::HostDriveSetting> drives;
  std::string journal = "";
  std::string searchFolder = "";
  std::string program = "sifter";
};

// The sifter command that purges what the preview listed, as lines to paste
// into a POSIX shell: "cd FOLDER &&" on a line of its own when place names a
// folder, then each drive setting as an assignment (NAME=value), then
// SIFTER_JOURNAL=value and PATH=FOLDER:"$PATH" when place has them, the
// program ("sifter"), and the words of the command line that sifter acts on
// (OptionWords), each value and word made safe by ShellWord
// (app/shell_words.h). A screen line
// longer than the screen would wrap (and the line form would break it), so
// that command is cut at word breaks into lines of at most 79 columns,
// every line but the last ending in " \" and every line after its first
// indented by two spaces; only a single word wider than that makes a
// longer line.
//
// For Windows' command prompt (shell kWindowsCmd) the same, in its words:
// "cd /d FOLDER && ^", each drive setting as set "NAME=value" && (the
// value as it is, in the quotes that keep cmd.exe from taking a blank into
// it), SIFTER_JOURNAL alike, set "PATH=FOLDER;%PATH%" &&, the program and
// the words made safe by ShellWord for the command
// prompt, every line but the last ending in " ^" (cmd.exe's line
// continuation). The settings then stay in that command prompt, as cmd.exe's
// set does.
std::vector<std::string> PurgeCommandLines(const std::vector<std::string>& args,
                                           const CommandPlace& place = {},
                                           platform::HostShell shell = platform::HostShell::kPosix);

// The place of the command for a preview run here that read SYSPATHS.CFG
// from sysPathsFile (its full DOS path): the working folder, the drive and
// journal settings in effect, the folder SYSPATHS.CFG was found in when the
// working folder's is another or none (as PATH names folders on this host:
// host folders on POSIX, DOS paths on Windows), and sifter as the host's
// shell would start it (platform::HostProgramCommand).
CommandPlace PreviewCommandPlace(const std::string& sysPathsFile);

}  // namespace app
