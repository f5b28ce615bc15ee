// The pass over the user file: every record in file order, the selection
// rules, the candidate list with its prompt, and the purge of each confirmed
// candidate.
#pragma once

#include <string>

#include "bbsfiles/records.h"
#include "purge/purge_options.h"

namespace purge {

// Walks USERFILE.DAT (found through the current directory, then dataDir),
// lists every candidate, asks about each one when prompting is on, purges
// the confirmed ones, closes the file and removes USERFILE.IDX. Ends the run
// with its own message when there is no user file.
void RunPurgePass(const bbsfiles::SystemPaths& paths, const PurgeOptions& options);

// The user file as found through the current directory, then dataDir
// (exactly as FindFile built the name); ends the run with the "USERFILE Not
// Found!" message, exit code 0, when there is none.
std::string FindUserFile(const bbsfiles::SystemPaths& paths);

// Whether the user lies in the security range and matches at least one
// criterion. Reads the clock once per call when the days test is on.
bool IsPurgeCandidate(const bbsfiles::UserRecord& user, const PurgeOptions& options);

}  // namespace purge
