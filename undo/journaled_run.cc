/*
 * Sorts a decoded journal's entries by type into one JournaledRun.
 */
#include "undo/journaled_run.h"

#include <algorithm>
#include <variant>

namespace undo {

namespace j = journal;

JournaledRun ReadJournaledRun(const j::DecodedJournal& journal) {
  JournaledRun run;
  for (const j::FoundEntry& found : journal.entries) {
    const j::Entry& entry = found.entry;
    // The first start, folders, previous-log and user-file entry each win; later ones are ignored.
    if (const auto* e = std::get_if<j::StartEntry>(&entry); e && !run.start) run.start = *e;
    if (const auto* e = std::get_if<j::FoldersEntry>(&entry); e && !run.folders) run.folders = *e;
    if (const auto* e = std::get_if<j::PreviousLogEntry>(&entry); e && !run.previousLog) {
      run.previousLog = *e;
    }
    if (const auto* e = std::get_if<j::UserFileEntry>(&entry); e && !run.userFile) {
      run.userFile = *e;
    }
    // Users are kept as pointers into the journal, in its order, so the journal must outlive the
    // run.
    if (const auto* e = std::get_if<j::UserEntry>(&entry)) run.users.push_back(e);
    // Here the last entry wins.
    if (const auto* e = std::get_if<j::RunEndEntry>(&entry)) run.runEnd = *e;
  }
  // Torn damage alone doesn't mark the run as damaged.
  run.damaged = std::any_of(journal.damage.begin(), journal.damage.end(),
                            [](const j::Damage& damage) { return !damage.torn; });
  return run;
}

}  // namespace undo
