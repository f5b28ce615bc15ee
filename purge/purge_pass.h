// The pass over the user file: every record in file order, the selection
// rules and the candidate list, with each candidate handed to a
// CandidateHandler (purge/candidate_handler.h) that decides and acts.
#pragma once

#include <cstdint>
#include <string>

#include "bbsfiles/records.h"
#include "purge/candidate_handler.h"
#include "purge/purge_options.h"

namespace purge {

// Records of the user file read per block while looking for candidates:
// 134 KiB. After each purge the rest of the block is read again, so a block
// much larger than the distance between candidates costs copying for
// nothing.
constexpr int32_t kUserBlockRecords = 128;

// Walks USERFILE.DAT (found through the current directory, then dataDir),
// lists every candidate of options and hands it to handler, then closes the
// file and tells handler so. Ends the run with the "USERFILE Not Found!"
// message, exit code 0, when there is no user file.
//
// The records are read kUserBlockRecords at a time to find the candidates;
// each candidate is read again by itself before it is shown and handed on.
// When the handler asked the operator or purged, the rest of the block is
// read afresh, so no record is judged from bytes older than the last thing
// the run waited for. Every outcome is that of reading one record at a
// time: the same records visited and changed, and on a failure the same
// error number at the same location with the same records done.
void RunPurgePass(const bbsfiles::SystemPaths& paths, const PurgeOptions& options,
                  CandidateHandler& handler);

// Whether the user lies in the security range and matches at least one
// criterion. Reads the clock once per call when the days test is on.
bool IsPurgeCandidate(const bbsfiles::UserRecord& user, const PurgeOptions& options);

}  // namespace purge
