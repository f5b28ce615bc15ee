// The scan of one message file (EMAIL.DAT or ONELINE.DAT) for the records
// of a purged user.
//
// The scan looks at only the owner field (userNumber) of many records at a
// time to find the user's records (Env::FindRecords); on POSIX hosts it
// looks in a mapping of the file that is kept from one scan to the next, so
// a scan costs a few bytes per record and no system call. Each record found is then read again
// by itself, checked, marked and written back at once, so a record is never
// written from a copy older than that one read (nor from the mapping), and
// another process's change to it is overwritten only within the same narrow
// window as a scan that reads one record at a time. The write goes over the
// record where the file still holds it and never past the file's end
// (RecordFile::OverwriteRecord): a file another process cut short between
// the read and the write is not made longer again; the scan stops with 100
// at the read, as it would have had the cut come a moment earlier. Every
// other observable outcome is that of a record-by-record scan: the same
// bytes written, and on a failure the same error number at the same
// location, with the user's records before the failing one marked. With a
// journal that syncs, the records found are journaled as they are found and
// marked once the scan has found them all (or is about to stop), each still
// by its own read and write, so that the journal syncs once for the file
// (journal/writer.h); memory use is then a fixed buffer and the user's
// records found, else the fixed buffer alone.
#pragma once

#include <cstdint>
#include <string>

#include "bbsfiles/runtime_error.h"

namespace purge {

// Records whose owner is looked at per call, so that the calls cost nothing
// beside the touching of the records.
constexpr int32_t kMailScanRecords = 4096;

// Opens the message file at path, takes its record count, sets deletedMark
// to 1 in every record whose userNumber is userNumber (all 32 bits; one
// already marked is written again), and closes it.
void MarkMailFile(const std::string& path, bbsfiles::FileRole role, int32_t userNumber);

}  // namespace purge
