// How the host's journal folder is chosen on Windows, for tests.
#pragma once

#include <string>

#include "platform/journal_store.h"

namespace platform {

// From the values of SIFTER_JOURNAL and LOCALAPPDATA (nullptr when unset),
// the user's local application data folder as the shell names it (when
// LOCALAPPDATA is unset) and the folder the program started in:
// SIFTER_JOURNAL ("off" in any letter case turns the journal off; a
// relative folder is taken from the start folder, "\journal" from its
// drive's root; "D:journal", relative to another drive's current folder, is
// refused), else
// %LOCALAPPDATA%\sifter (a full folder only), else <shell's folder>\sifter.
// Empty values count as unset.
JournalPlace ChooseJournalPlace(const char* sifterJournal, const char* localAppData,
                                const std::string& shellLocalAppData,
                                const std::string& startFolder);

}  // namespace platform
