// sifter-preview: sifter's run up to its list of candidates, changing
// nothing, so that the sysop sees exactly who a purge would take.
#pragma once

#include <string>
#include <vector>

#include "platform/journal_store.h"

namespace app {

// Runs the preview on the command-line arguments (without the program name)
// and returns the exit code. SYSPATHS.CFG and USERFILE.DAT are found as
// sifter finds them and the options parsed with sifter's messages and stops;
// the title, the column header and the candidate lines are sifter's, then
// the summary follows the list. Every file is opened for reading only, no
// log is created, nothing is written or deleted and nobody is asked:
// "/PROMPT" is accepted and has no effect. Like RunSifter it resets the
// program's state first and needs a started screen.
//
// journal is the store sifter would keep its journal in (nullptr: the
// journal is off): a store that would refuse the journal is a stop sifter
// makes at its start, foreseen with the store's Probe, which makes nothing.
int RunPreview(const std::vector<std::string>& args, platform::JournalStore* journal = nullptr);

}  // namespace app
