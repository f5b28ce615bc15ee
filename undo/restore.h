// Putting a purge run back from its journal: what sifter-undo does.
//
// The entries are undone last first, so that a vote file the run extended
// twice shrinks back step by step. Each changed field is restored only
// while it still holds what sifter wrote (or a part of it followed by the
// rest of what was there, a write cut short); a field that holds what was
// there before needs nothing (a run cut short between the entry and its
// write); any other value is a later change, reported as a conflict and
// kept. The fields:
//
// - a purged user's record: handle, flags, clearedOnPurge, securityLevel
//   and markedOnPurge, each written by itself; no other byte of the record
//   is ever written. A record that differs from what the purge wrote in
//   any byte but a field holding what it held before belongs to someone
//   else now (the number went to a new caller): nothing of that user is
//   restored, neither the record nor its mail nor its votes, and the user
//   is reported once, as a conflict (RestoreRequest::force aside);
// - a message: its deletedMark, and only while its userNumber field still
//   holds the number it held;
// - a vote slot: its 2 bytes; a vote file the purge extended is cut back to
//   its size before only while it is exactly as large as the purge left it,
//   or smaller, and every byte past the size before is zero;
// - SIFTER.LOG (for a whole run only): the log before the run is put back,
//   or the log deleted when the run created it, only while the log holds
//   exactly the text the run wrote (title, column header, the purged
//   users' lines, rebuilt from the journal), or, for a run that did not
//   end normally, the start of it (undo/log_restore.h).
//
// The lines name a user by number and, in double quotes, the handle the
// journal holds from before the purge (user 4 "Stealth Wolf"), and the
// record's fields as the sysop knows them: handle, flags, security level
// and purge marks (clearedOnPurge and markedOnPurge, named once).
//
// Then, when a user's record was restored, the data folder's USERFILE.IDX
// is deleted, so that the BBS rebuilds it with the restored users.
//
// The BBS's files are reached through the Env in use by the host paths the
// journal holds (platform::DosPathOfHostPath, undo/bbs_files.h), one field
// or record at a time, in place and without a lock, like sifter: the BBS
// may be running. A host path is taken from the journal only as the run
// could have opened it: the journaled folder of the file's role joined with
// the file's own name (undo/bbs_files.h). Entries that name a file the
// journal does not place so (its folder's entry was lost, or names no
// place the run could have used) are skipped, and nothing of them shown.
//
// A run is put back over the files as the later runs left them: app/undo.cc
// undoes the runs newest first, and tells the restore when a later run
// replaced the log (RestoreRequest::logReplacedBy).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "journal/entries.h"

namespace undo {

struct RestoreRequest {
  bool dryRun = false;          // say what would change; write nothing
  std::optional<int32_t> user;  // only this user's record, mail and votes
  // With user: that user is restored even when its number went to someone
  // else since the purge (the record's five fields put back over whatever
  // they hold, then its mail and votes as for any user).
  bool force = false;
  std::string runName;  // the run as sifter-undo names it, for the lines
  // A later run, not undone, that replaced the log since: the log is not
  // this run's any more, and is left as it is.
  std::string logReplacedBy;
};

struct RestoreOutcome {
  // In the order they happened: what was (or would be) restored, each
  // conflict ("conflict: ..."), each skipped entry ("skipped: ...") and
  // each failed file operation ("error: ...").
  std::vector<std::string> lines;
  int restored = 0;   // fields, marks, slots, sizes, the log and the index
  int unchanged = 0;  // fields already as they were before the run
  int conflicts = 0;
  int skipped = 0;
  int failures = 0;
  int users = 0;  // users of the run whose entries were gone through
};

// A text of the BBS's (code page 437 bytes) as the undo's lines show it: in
// double quotes, trailing spaces off, each byte but printable ASCII (and
// the quote and the backslash) as \xNN.
std::string QuotedBbsText(const std::string& bytes);

// The user's handle in the record, trailing blanks (spaces and zero bytes)
// off, as QuotedBbsText shows it ("\"Stealth Wolf\""); "" when it is blank.
std::string ShownHandle(const bbsfiles::UserRecord& record);

RestoreOutcome RestoreRun(const journal::DecodedJournal& journal, const RestoreRequest& request);

// The BBS's files a run changed, as its journal tells them, each by the DOS
// path the undo reaches it by, upper-cased (DOS names are the same in any
// letter case): the user file when the run purged anybody, each message
// file it marked a message in and each vote file it wrote a slot in; and
// apart from them SIFTER.LOG, when the run replaced it ("" otherwise).
struct ChangedFiles {
  std::set<std::string> records;
  std::string log;
};
ChangedFiles FilesChangedBy(const journal::DecodedJournal& journal);

}  // namespace undo
