// The stops that the purges of a pass and its end would meet, foreseen
// without touching a file: what sifter-preview checks so that a purge is
// never cut short by a file it could have named beforehand.
#pragma once

#include <optional>
#include <string>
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

// The first file, of all that sifter's run may change, whose way holds a
// symbolic link that another user could have aimed (the host refuses to
// follow it: platform::PathProbe::untrustedLink), found by probes alone,
// before anything is opened: the log at logPath (created), the user file
// (opened, as the file search finds it: the current folder first), the
// message files, VOTE.CFG and VOTE1.DAT, VOTE2.DAT, ... as far as they are
// there (opened), and the data folder's USERFILE.IDX (deleted). Whom the
// pass will purge is not known before it, so every one counts. nullopt
// when none has such a link.
std::optional<bbsfiles::ForeseenStop> ForeseeUntrustedLink(const bbsfiles::SystemPaths& paths,
                                                           const std::string& logPath);

}  // namespace purge
