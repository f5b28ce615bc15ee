// How the host's journal folder is chosen, for tests.
#pragma once

#include <string>

#include "platform/journal_store.h"

namespace platform {

// From the values of SIFTER_JOURNAL, XDG_STATE_HOME and HOME (nullptr when
// unset), the home folder of the user's account (when HOME is unset) and
// the folder the program started in: SIFTER_JOURNAL ("off" in any letter
// case turns the journal off; a relative folder is taken from the start
// folder), else $XDG_STATE_HOME/sifter (an absolute value only, as the XDG
// rules have it), else <home>/.local/state/sifter. Empty values count as
// unset.
JournalPlace ChooseJournalPlace(const char* sifterJournal, const char* xdgStateHome,
                                const char* home, const std::string& accountHome,
                                const std::string& startFolder);

// Whether appends go through a mapping (the default) or are written one by
// one, as where the host can map or reserve nothing; for tests of both.
void SetJournalMappingForTesting(bool mapped);

}  // namespace platform
