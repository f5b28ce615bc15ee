// Reading fields out of a shared mapping of a file that another process may
// shorten at any moment, and rewriting bytes in place through one.
//
// Touching a mapped page that lies wholly beyond the file's end raises
// SIGBUS, and so does a page the host cannot read (an I/O error) or, for a
// store, cannot find room for. The copy catches it: it ends there and tells
// how far it got, so that the caller can read the rest by the ordinary
// reads, which then report what the host says (the end of the file, or the
// read's error). The store catches it the same way and says so. Any other
// SIGBUS is no business of theirs and takes its course.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "platform/env.h"

namespace platform {

// Copies field of each of count records, the first at records (inside a
// mapping), to fields, as Env::ReadRecordFields lays them out. Returns how
// many records were copied: count, or those before the first whose field
// could not be touched.
size_t CopyRecordFieldsGuarded(const uint8_t* records, const RecordField& field, size_t count,
                               uint8_t* fields);

// Looks for value in field of each of count records, the first at records
// (inside a mapping), as Env::FindRecords does: the indices of the records
// whose field holds exactly value go to matches, *found telling how many.
// Returns how many records were looked at: count, or those before the first
// whose field could not be touched.
size_t FindFieldGuarded(const uint8_t* records, const RecordField& field, size_t count,
                        const uint8_t* value, uint32_t* matches, size_t* found);

// Copies count bytes from bytes to to (inside a writable mapping). False
// when a page could not be touched: it lies wholly beyond the file's end, or
// the host could not read it or find room for it; the bytes before that
// page may have been stored.
bool StoreGuarded(uint8_t* to, const void* bytes, size_t count);

// For the process's handler of fatal signals: when signal is a SIGBUS raised
// by a page that a guarded copy touched, resumes that copy's caller (and does
// not return); otherwise returns.
void ResumeGuardedCopy(int signal, const siginfo_t* info);

}  // namespace platform
