// A run's journal for a BBS that was moved since the run (sifter-undo
// --at): the host paths it holds, rebased onto the folder the BBS's start
// folder is now.
//
// A journaled host path in the folder the run started in, or below it, is
// taken to the same place below the new folder. One elsewhere on a drive
// whose folder held the start folder (the data folder on C:\DATA beside
// C:\VBBS) is taken to the same place below that drive's folder moved
// alike: the new folder's ancestor as many steps up as the start folder
// was below the drive's folder, when the names of those steps are the
// same. Paths are compared as the host compares names
// (platform::SameHostPath). Nothing else is changed, and nothing is
// checked here: the restore takes the rebased paths under its own rules,
// as any journal's (undo/bbs_files.h).
#pragma once

#include <optional>
#include <string>

#include "journal/entries.h"

namespace undo {

// The journal with its START, FOLDERS and USER-FILE entries' host paths
// rebased onto newFolder (a full host path); nullopt with *error saying
// which journaled path can't be placed there (the run's start, a folder, or
// the user file none of those folders hold). A drive or SYSPATHS.CFG path
// that can't be placed is left out: the restore does not reach files by
// them.
std::optional<journal::DecodedJournal> MovedRun(const journal::DecodedJournal& journal,
                                                const std::string& newFolder, std::string* error);

// The rest of hostPath below folder ("DATA\\X" of "C:\\VBBS\\DATA\\X" in
// "C:\\VBBS"), "" for the folder itself; nullopt when folder does not hold
// it.
std::optional<std::string> RestBelow(const std::string& hostPath, const std::string& folder);

}  // namespace undo
