// Reading a run of consecutive records of a RecordFile, or one field of each
// of them, with one positioning step and one read, for scans that must cost
// no more than reading the file's bytes (or, for a field, far less).
//
// Failures stop the run exactly as ReadRecord of the block's first record
// would: the same error number at the same location (a failed seek is the
// read's seek, a failed read the read). A block that comes up short is no
// failure here: the caller gets the whole records that came, deals with
// them, and then stops with 100 as ReadRecord of the first record that did
// not come whole would.
#pragma once

#include <cstdint>

#include "bbsfiles/record_file.h"

namespace bbsfiles {

// Reads records first .. first+count-1 of file into buffer (count records of
// the file's size) and returns how many whole records came; a part of a
// record at the end of what came is left out.
int32_t ReadRecordBlock(RecordFile& file, int32_t first, int32_t count, uint8_t* buffer);

// What a field read gave.
struct FieldsRead {
  int32_t records;  // whose field came, from the first on
  int error;        // of the read; 0 also when the file ended before count
};

// Reads the size bytes at offset of each of records first .. first+count-1
// into fields (packed, count * size bytes) with one positioning step and one
// field read (platform::Env::ReadRecordFields). A failed positioning stops
// the run as ReadRecord of record first would. A read that fails or comes up
// short is no failure here: the caller deals with the records that came,
// then stops as ReadRecord of the first record that did not would (with the
// read's error, or 100). A record acted on must be read again by itself: one
// past the end of a file shortened meanwhile may come with bytes of zero.
FieldsRead ReadRecordFields(RecordFile& file, int32_t first, int32_t count, size_t offset,
                            size_t size, uint8_t* fields);

// What a find gave.
struct RecordsFound {
  int32_t records;  // looked at, from the first on
  int32_t found;    // of them, whose field holds the value
  int error;        // of the read; 0 also when the file ended before count
};

// Looks for the size bytes at value in the field at offset of each of
// records first .. first+count-1 with one positioning step and one find
// (platform::Env::FindRecords): the indices (from first) of the records
// whose field holds them go to matches (room for count). Positioning,
// failures and short reads as for ReadRecordFields: the caller deals with
// the matches among the records looked at, then stops as ReadRecord of the
// first record not looked at would; a match acted on is read again first.
RecordsFound FindRecords(RecordFile& file, int32_t first, int32_t count, size_t offset, size_t size,
                         const uint8_t* value, uint32_t* matches);

}  // namespace bbsfiles
