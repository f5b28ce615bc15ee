// The words that ask a program about itself instead of running it: --help,
// -h and /? for its usage, --version for its version. They count only as the
// whole command line, so that "sifter --help" shows the usage and opens no
// file; anywhere else a word is what the program makes of it (for sifter and
// sifter-preview an ignored word). Each program of the project (sifter,
// sifter-preview, sifter-mkbbs and those to come) answers them this way.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace app {

struct ProgramHelp {
  std::string name;   // "sifter"
  std::string usage;  // every line ended by "\n"
};

enum class HelpRequest { kNone, kUsage, kVersion };

// Whether word is one of the four.
bool IsHelpWord(const std::string& word);

// What the command line asks for: a help word as its only word, the words
// split as sifter splits them (CommandLineWords, app/options.h), so that
// spaces around it change nothing.
HelpRequest HelpRequestOf(const std::vector<std::string>& args);

// "sifter v1.02 (1.0.2)\n": the name, the version as the title shows it
// ("Sifter v1.02"), and the project's version as its packages carry it.
std::string VersionText(const std::string& name);

// When the command line is a help request, writes the usage or the version
// to standard output (no screen is started, no file is looked at) and
// returns true: the program then ends with exit code 0. Otherwise returns
// false and writes nothing.
bool AnswerHelpRequest(const std::vector<std::string>& args, const ProgramHelp& program);

// The usage texts of sifter, sifter-preview and sifter-undo (whose usage
// errors show its text too), with their examples in the words of the
// host's shell (platform::HostCommandShell): "cd /d C:\DOSBox\c\VBBS",
// "set SIFTER_DRIVE_C=...", %LOCALAPPDATA%\sifter and the manual pages as
// the Windows zip holds them in the command prompt's.
const ProgramHelp& SifterHelp();
const ProgramHelp& PreviewHelp();
const ProgramHelp& UndoHelp();

// The text of one of them ("sifter", "sifter-preview", "sifter-undo") for a
// shell, whatever the host's.
ProgramHelp HelpFor(const std::string& name, platform::HostShell shell);

}  // namespace app
