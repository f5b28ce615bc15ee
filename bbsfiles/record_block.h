// Reading a run of consecutive records of a RecordFile with one positioning
// step and one read, for scans that must cost no more than reading the
// file's bytes.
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

}  // namespace bbsfiles
