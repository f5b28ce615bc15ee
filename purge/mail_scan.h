// The scan of one message file (EMAIL.DAT or ONELINE.DAT) for the records
// of a purged user.
//
// The file is read many records at a time to find the user's records; each
// one found is then read again by itself, checked, marked and written back at
// once, so a record is never written from a copy older than that one read
// and another process's change to it is overwritten only within the same
// narrow window as a scan that reads one record at a time. Every observable
// outcome is that of such a scan: the same bytes written, and on a failure
// the same error number at the same location, with the user's records
// before the failing one marked. Memory use is one fixed block, whatever the
// file's size.
#pragma once

#include <cstdint>
#include <string>

#include "bbsfiles/runtime_error.h"

namespace purge {

// Records read per block: about 256 KiB, few enough calls per file that the
// scan costs what reading the bytes costs, and a buffer that stays in the
// processor's cache.
constexpr int32_t kMailBlockRecords = 450;

// Opens the message file at path, takes its record count, sets deletedMark
// to 1 in every record whose userNumber is userNumber (all 32 bits; one
// already marked is written again), and closes it.
void MarkMailFile(const std::string& path, bbsfiles::FileRole role, int32_t userNumber);

}  // namespace purge
