// SIFTER.LOG put back as it was before the run: the log from before the
// run written again, or the log deleted when the run created it, and only
// while the log holds exactly the text the run wrote (title, column header,
// the purged users' lines, rebuilt from the journal), or, for a run that
// did not end normally, the start of it. Any other text is a later change,
// a conflict, and kept.
#pragma once

#include "undo/journaled_run.h"
#include "undo/restore.h"

namespace undo {

// The log of the run, in the data folder the journal holds, reached
// through the Env in use; its lines and counts go to out. A journal
// without the log's entry is that of a run that stopped before the log
// was created, unless it is damaged (then the log is skipped).
void RestoreLog(const JournaledRun& run, const RestoreRequest& request, RestoreOutcome& out);

}  // namespace undo
