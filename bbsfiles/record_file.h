// Files of fixed-size records, read and written one record at a time, in
// place, with no lock and no cache.
//
// None of these operations reports a failure: each succeeds or ends the run
// through the run-time error stop, at a location named by the file's role
// and the failing step (seek, read and write are tested separately).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bbsfiles/runtime_error.h"
#include "platform/env.h"

namespace bbsfiles {

// DOS file names are at most 79 characters; a byte 0 also ends one. Applied
// to every name that is opened, created or deleted.
std::string CutFileName(const std::string& name);

struct RecordFile {
  FileRole role;
  int32_t recordSize = 0;
  platform::FileHandle handle = -1;

  // Opens the existing file for reading and writing with deny-none sharing
  // (DOS open mode 42h), every record file alike. On a ReadOnlyEnv (a run
  // that must change nothing) that is an open for reading only.
  void Open(const std::string& path, int32_t size);
  // Whole records in the file as it was just opened; a partial last record
  // is not counted. The size is the one the open found where the host
  // keeps it (one size query per open, not two), else taken afresh: called
  // right after Open, the two are the same.
  int32_t RecordCount();
  // The file's size in bytes, taken afresh (the step of RecordCount).
  int32_t ByteSize();
  // The size the host gave at the open or the latest ByteSize, where it
  // keeps it, else taken afresh (the same step).
  int32_t ByteSizeAsOpened();
  // Reads record index into buffer (recordSize bytes); a short read is 100.
  void ReadRecord(int32_t index, uint8_t* buffer);
  // Reads what there is of record index, at most recordSize bytes, and
  // returns how many came: fewer is no failure. Its steps are ReadRecord's.
  size_t ReadRecordUpTo(int32_t index, uint8_t* buffer);
  // Writes buffer as record index; a short write is 101. Writing past the
  // end extends the file.
  void WriteRecord(int32_t index, const uint8_t* buffer);
  // Writes buffer over record index where the file holds it, as
  // WriteRecord does, but never past the file's end: when the file no
  // longer holds the whole record (another process cut it short since the
  // record was read), the run stops with 100 at the read, as reading the
  // record now would have, and the file keeps its length. For a record
  // just read, changed and written back.
  void OverwriteRecord(int32_t index, const uint8_t* buffer);
  void Close();
};

// Deletes the named file (2 when it is not there, 5 when it is read-only).
void DeleteFile(const std::string& path, FileRole role);

}  // namespace bbsfiles
