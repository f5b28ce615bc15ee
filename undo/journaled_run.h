// The run as its journal's entries tell it: what the restore needs to know
// of the run beside each user's own entries.
#pragma once

#include <optional>
#include <vector>

#include "journal/entries.h"

namespace undo {

struct JournaledRun {
  // The first of each: a run writes one.
  std::optional<journal::StartEntry> start;
  std::optional<journal::FoldersEntry> folders;
  std::optional<journal::PreviousLogEntry> previousLog;
  std::optional<journal::UserFileEntry> userFile;
  // The last.
  std::optional<journal::RunEndEntry> runEnd;
  // The purged users' entries in the journal's order, in the decoded
  // journal the run was read from (which must outlive it).
  std::vector<const journal::UserEntry*> users;
  // A stretch of the journal, not its cut end, held no entry.
  bool damaged = false;

  // The journaled folders; nullptr when the journal lost their entry.
  const journal::Folder* DataFolder() const { return folders ? &folders->data : nullptr; }
  const journal::Folder* MailFolder() const { return folders ? &folders->mail : nullptr; }
  bool EndedNormally() const { return runEnd && runEnd->cause == 0; }
};

JournaledRun ReadJournaledRun(const journal::DecodedJournal& journal);

}  // namespace undo
