// The stops that the purges of a pass and its end would meet, foreseen
// without touching a file: what sifter-preview checks so that a purge is
// never cut short by a file it could have named beforehand.
#pragma once

#include <vector>

#include "bbsfiles/file_check.h"
#include "bbsfiles/records.h"

namespace purge {

// What the first purge would open, in the order it opens them (EMAIL.DAT,
// ONELINE.DAT, VOTE.CFG, then VOTE1.DAT to VOTE<t>.DAT for the t topics of
// VOTE.CFG), and what the end of the pass would delete (dataDir's
// USERFILE.IDX when the search finds one): every one that would stop the
// run, in that order. The vote files are only looked at when VOTE.CFG can
// be opened; it is opened (for reading only through a ReadOnlyEnv) to count
// its topics, and a failure there ends the run as it would in a purge.
// anySelected false leaves the purges out: only the end of the pass remains.
std::vector<bbsfiles::ForeseenStop> ForeseePurgeStops(const bbsfiles::SystemPaths& paths,
                                                      bool anySelected);

}  // namespace purge
