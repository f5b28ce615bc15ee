/*
 * Reads, writes and deletes files of fixed-size records by turning a record index into a byte
 * position and passing each step to the current platform environment. Open must come first, since
 * it stores the record size and the handle that the other methods work with. Each transfer seeks
 * before it moves data, so calls don't depend on where an earlier one left the file position. A
 * nonzero result goes straight to RuntimeErrorStop, which does not return, so the code after a
 * check can rely on success.
 */
#include "bbsfiles/record_file.h"

#include "bbsfiles/file_check.h"

namespace bbsfiles {

namespace {
constexpr size_t kMaxFileName = 79;

platform::Env& Files() { return platform::CurrentEnv(); }

// The byte position of a record, formed in 32 bits as the BBS's own programs
// form it: a position beyond 2 GiB wraps rather than overflowing.
int32_t RecordPosition(int32_t index, int32_t recordSize) {
  // Unsigned multiplication wraps by definition, where signed overflow would be undefined. With
  // 1048-byte records, index 2049126 gives 2147484048, which becomes -2147483248.
  return static_cast<int32_t>(static_cast<uint32_t>(index) * static_cast<uint32_t>(recordSize));
}
}  // namespace

std::string CutFileName(const std::string& name) {
  // Without a zero byte, find gives npos and substr keeps the whole name.
  std::string cut = name.substr(0, name.find('\0'));
  if (cut.size() > kMaxFileName) cut.resize(kMaxFileName);
  return cut;
}

void RecordFile::Open(const std::string& path, int32_t size) {
  recordSize = size;
  // Most names need no cut: they are opened as they are, without a copy.
  bool cut = path.size() > kMaxFileName || path.find('\0') != std::string::npos;
  std::string cutName = cut ? CutFileName(path) : std::string();
  const std::string& name = cut ? cutName : path;
  int error = Files().OpenExisting(name, &handle);
  if (error != 0) {
    // The hint has to come before the stop, which never returns.
    HintAboutFailure(name, platform::FileAccess::kOpenReadWrite, error);
    RuntimeErrorStop(error, role, FileStep::kOpen);
  }
}

// Needs the nonzero size given to Open, as the initial 0 would divide by zero. For example, 2100
// bytes of 1048-byte records count as 2.
int32_t RecordFile::RecordCount() { return ByteSizeAsOpened() / recordSize; }

int32_t RecordFile::ByteSize() {
  int32_t bytes = 0;
  int error = Files().FileSize(handle, &bytes);
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kSize);
  return bytes;
}

int32_t RecordFile::ByteSizeAsOpened() {
  int32_t bytes = 0;
  int error = Files().LastFileSize(handle, &bytes);
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kSize);
  return bytes;
}

void RecordFile::ReadRecord(int32_t index, uint8_t* buffer) {
  size_t got = ReadRecordUpTo(index, buffer);
  // Failed seeks and reads have already stopped the run, so this catches only a read that
  // succeeded but came up short.
  if (got != static_cast<size_t>(recordSize)) RuntimeErrorStop(100, role, FileStep::kRead);
}

size_t RecordFile::ReadRecordUpTo(int32_t index, uint8_t* buffer) {
  int error = Files().Seek(handle, RecordPosition(index, recordSize));
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kSeekForRead);
  size_t got = 0;
  error = Files().Read(handle, buffer, static_cast<size_t>(recordSize), &got);
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kRead);
  return got;
}

void RecordFile::WriteRecord(int32_t index, const uint8_t* buffer) {
  int error = Files().Seek(handle, RecordPosition(index, recordSize));
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kSeekForWrite);
  size_t written = 0;
  error = Files().Write(handle, buffer, static_cast<size_t>(recordSize), &written);
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kWrite);
  if (written != static_cast<size_t>(recordSize)) RuntimeErrorStop(101, role, FileStep::kWrite);
}

void RecordFile::OverwriteRecord(int32_t index, const uint8_t* buffer) {
  int error = Files().Seek(handle, RecordPosition(index, recordSize));
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kSeekForWrite);
  size_t written = 0;
  bool held = true;
  error = Files().Overwrite(handle, buffer, static_cast<size_t>(recordSize), &written, &held);
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kWrite);
  // Tested before the written count, so a record the file no longer holds stops with 100 even if
  // the count is short too.
  if (!held) RuntimeErrorStop(100, role, FileStep::kRead);
  if (written != static_cast<size_t>(recordSize)) RuntimeErrorStop(101, role, FileStep::kWrite);
}

void RecordFile::Close() {
  platform::FileHandle closing = handle;
  // Cleared before the close is tested, so the object no longer holds the old handle even when the
  // close fails and the stop leaves this method.
  handle = -1;
  int error = Files().Close(closing);
  if (error != 0) RuntimeErrorStop(error, role, FileStep::kClose);
}

void DeleteFile(const std::string& path, FileRole role) {
  // The same cut as in Open, so an overlong path deletes the file that Open would open.
  std::string name = CutFileName(path);
  int error = Files().Delete(name);
  if (error != 0) {
    HintAboutFailure(name, platform::FileAccess::kDelete, error);
    RuntimeErrorStop(error, role, FileStep::kDelete);
  }
}

}  // namespace bbsfiles
