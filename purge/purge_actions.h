// The changes made to the BBS's files for a purged user, in a fixed order,
// so that a run cut short by a failed file operation leaves a known state:
// the user record, then EMAIL.DAT, ONELINE.DAT, VOTE.CFG and VOTE1.DAT,
// VOTE2.DAT, ...; USERFILE.IDX only after the whole pass.
#pragma once

#include <cstdint>

#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"

namespace purge {

// Each file is named from the directory texts of paths.

// Sets the five fields a purge changes in the buffer: handle and flags to
// spaces, clearedOnPurge and securityLevel to 0, markedOnPurge to 1.
void BlankUserRecord(bbsfiles::UserRecord& user);

// Blanks user n's record in the buffer (handle, flags, security level and
// the two purge marks), writes it back as record n-1 of the open user file,
// then marks the user's mail and clears the user's votes.
void PurgeUser(const bbsfiles::SystemPaths& paths, int32_t userNumber, bbsfiles::UserRecord& user,
               bbsfiles::RecordFile& userFile);

// Marks every message of user n deleted, in EMAIL.DAT and then ONELINE.DAT.
void MarkUserMail(const bbsfiles::SystemPaths& paths, int32_t userNumber);

// Sets user n's slot to 0 in VOTE<k>.DAT for every topic k of VOTE.CFG.
void ClearUserVotes(const bbsfiles::SystemPaths& paths, int32_t userNumber);

// Deletes dataDir's USERFILE.IDX when the search finds one (in the current
// directory or in dataDir).
void RemoveUserIndex(const bbsfiles::SystemPaths& paths);

}  // namespace purge
