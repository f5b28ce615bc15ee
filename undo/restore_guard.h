// sifter-undo beside the BBS: the same care as sifter's
// (purge/neighbour_check.h, purge/read_back.h). Before it restores
// anything, a program of the DOSBox family holding a file the restore
// would change stops it (console/neighbour_stop.h, exit code 75); after
// it, every field it wrote is read back, and one that no longer holds what
// was put back is a conflict.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/neighbour_stop.h"
#include "journal/entries.h"
#include "platform/write_recorder.h"
#include "undo/restore.h"

namespace undo {

// The BBS's files the restore of request changes, by the DOS paths it
// reaches them by: USERFILE.DAT, EMAIL.DAT, ONELINE.DAT, the vote files of
// the topics the run's vote entries name, and the data folder's
// USERFILE.IDX; those the journal does not place are left out.
std::vector<std::string> FilesTheRestoreChanges(const journal::DecodedJournal& journal,
                                                const RestoreRequest& request);

// The stop, when a program of the DOSBox family holds one of files now;
// the file is named by its host path.
std::optional<console::NeighbourStop> NeighbourBeforeRestore(const std::vector<std::string>& files);

// Reads back, through the host's own file layer, every write recorder saw
// (the restore's fields and slots), and adds a conflict to out for each
// that no longer holds the bytes written: "conflict: user 35: USERFILE.DAT:
// securityLevel holds 00 00, not the 14 00 the restore wrote (another
// program wrote over it): kept".
void ReadBackRestore(const platform::WriteRecorder& recorder, RestoreOutcome& out);

}  // namespace undo
