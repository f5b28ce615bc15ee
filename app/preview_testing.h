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
// value and word made safe by ShellWord (app/shell_words.h). A screen line
// longer than the screen would wrap (and the line form would break it), so
// that command is cut at word breaks into lines of at most 79 columns,
// every line but the last ending in " \" and every line after its first
// indented by two spaces; only a single word wider than that makes a
// longer line.
//
// For Windows' command prompt (shell kWindowsCmd) the same, in its words:
// "cd /d FOLDER && ^", each drive setting as set "NAME=value" && (the
// value as it is, in the quotes that keep cmd.exe from taking a blank into
// it), "sifter" and the words made safe by ShellWord for the command
// prompt, every line but the last ending in " ^" (cmd.exe's line
// continuation). The settings then stay in that command prompt, as cmd.exe's
// set does.
std::vector<std::string> PurgeCommandLines(const std::vector<std::string>& args,
                                           const CommandPlace& place = {},
                                           platform::HostShell shell = platform::HostShell::kPosix);

}  // namespace app
