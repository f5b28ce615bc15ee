/*
 * Reads or searches a run of consecutive records with a single seek and a single Env call. Each
 * function first positions the file through SeekForRead, which ends the run on failure, and then
 * makes its one request from there. The block read also stops on a failed read, while the field
 * read and the find hand the error back beside the count of records that came.
 */
#include "bbsfiles/record_block.h"

namespace bbsfiles {

namespace {
// Positions at record first as ReadRecord would; a failure stops there.
void SeekForRead(RecordFile& file, int32_t first) {
  // Formed in 32 bits, as the position of a single record is.
  auto position =
      static_cast<int32_t>(static_cast<uint32_t>(first) * static_cast<uint32_t>(file.recordSize));
  int error = platform::CurrentEnv().Seek(file.handle, position);
  if (error != 0) RuntimeErrorStop(error, file.role, FileStep::kSeekForRead);
}
}  // namespace

int32_t ReadRecordBlock(RecordFile& file, int32_t first, int32_t count, uint8_t* buffer) {
  platform::Env& files = platform::CurrentEnv();
  SeekForRead(file, first);
  // A negative count would become a huge size here, so callers must pass zero or more.
  size_t wanted = static_cast<size_t>(count) * static_cast<size_t>(file.recordSize);
  size_t got = 0;
  int error = files.Read(file.handle, buffer, wanted, &got);
  if (error != 0) RuntimeErrorStop(error, file.role, FileStep::kRead);
  // Integer division drops a partial record: 1464 bytes of 582-byte records give 2. The record
  // size must not be zero.
  return static_cast<int32_t>(got / static_cast<size_t>(file.recordSize));
}

FieldsRead ReadRecordFields(RecordFile& file, int32_t first, int32_t count, size_t offset,
                            size_t size, uint8_t* fields) {
  SeekForRead(file, first);
  platform::RecordField field{static_cast<size_t>(file.recordSize), offset, size};
  size_t records = 0;
  int error = platform::CurrentEnv().ReadRecordFields(file.handle, field,
                                                      static_cast<size_t>(count), fields, &records);
  return {static_cast<int32_t>(records), error};
}

RecordsFound FindRecords(RecordFile& file, int32_t first, int32_t count, size_t offset, size_t size,
                         const uint8_t* value, uint32_t* matches) {
  SeekForRead(file, first);
  platform::RecordField field{static_cast<size_t>(file.recordSize), offset, size};
  size_t records = 0;
  size_t found = 0;
  int error = platform::CurrentEnv().FindRecords(
      file.handle, field, value, static_cast<size_t>(count), matches, &found, &records);
  return {static_cast<int32_t>(records), static_cast<int32_t>(found), error};
}

}  // namespace bbsfiles
