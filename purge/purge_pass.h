// The pass over the user file: every record in file order, the selection
// rules and the candidate list, with each candidate handed to a
// CandidateHandler (purge/candidate_handler.h) that decides and acts.
#pragma once

#include <string>

#include "bbsfiles/records.h"
#include "purge/candidate_handler.h"
#include "purge/purge_options.h"

namespace purge {

// Walks USERFILE.DAT (found through the current directory, then dataDir),
// lists every candidate of options and hands it to handler, then closes the
// file and tells handler so. Ends the run with the "USERFILE Not Found!"
// message, exit code 0, when there is no user file.
void RunPurgePass(const bbsfiles::SystemPaths& paths, const PurgeOptions& options,
                  CandidateHandler& handler);

// Whether the user lies in the security range and matches at least one
// criterion. Reads the clock once per call when the days test is on.
bool IsPurgeCandidate(const bbsfiles::UserRecord& user, const PurgeOptions& options);

}  // namespace purge
