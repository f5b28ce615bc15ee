#include "bbsfiles/log_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "bbsfiles/file_check.h"
#include "bbsfiles/log_file_testing.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/runtime_error.h"
#include "platform/env.h"

namespace bbsfiles {

namespace {
constexpr size_t kBufferSize = 128;

// The one log of the run: its handle while open and the text not yet handed
// to the host.
struct LogState {
  bool open = false;
  platform::FileHandle handle = -1;
  std::array<uint8_t, kBufferSize> buffer{};
  size_t used = 0;
};

LogState theLog;

// Hands the buffer to the host; 0 or the error number. What did not reach
// the file stays in the buffer, so a later quiet close writes it once more
// and the log holds no byte twice. A write may move part of the text before
// it fails (a disk that fills up mid-write): that part is gone from the
// buffer as well.
int WriteBuffer() {
  if (theLog.used == 0) return 0;
  size_t written = 0;
  int error =
      platform::CurrentEnv().Write(theLog.handle, theLog.buffer.data(), theLog.used, &written);
  if (written > theLog.used) written = theLog.used;
  std::copy(theLog.buffer.begin() + static_cast<std::ptrdiff_t>(written),
            theLog.buffer.begin() + static_cast<std::ptrdiff_t>(theLog.used),
            theLog.buffer.begin());
  theLog.used -= written;
  if (error != 0) return error;
  return theLog.used == 0 ? 0 : 101;
}

void FlushOrStop(FileStep step) {
  int error = WriteBuffer();
  if (error != 0) RuntimeErrorStop(error, FileRole::kLog, step);
}
}  // namespace

void CreateLog(const std::string& path) {
  theLog = LogState{};
  platform::FileHandle handle = -1;
  std::string name = CutFileName(path);
  int error = platform::CurrentEnv().Create(name, &handle);
  if (error != 0) {
    HintAboutFailure(name, platform::FileAccess::kCreate, error);
    RuntimeErrorStop(error, FileRole::kLog, FileStep::kCreate);
  }
  theLog.handle = handle;
  theLog.open = true;
}

bool LogIsOpen() { return theLog.open; }

PreviousLog ReadPreviousLog(const std::string& path) {
  platform::Env& files = platform::CurrentEnv();
  std::string name = CutFileName(path);
  PreviousLog previous;
  platform::FileHandle handle = -1;
  int error = files.OpenReadOnly(name, &handle);
  if (error == platform::kFileNotFound || error == platform::kPathNotFound) return previous;
  bool isDirectory = false;
  if (error == platform::kAccessDenied && files.QueryAttributes(name, &isDirectory) == 0 &&
      isDirectory) {
    previous.kind = PreviousLog::Kind::kNotAFile;
    return previous;
  }
  if (error != 0) RuntimeErrorStop(error, FileRole::kLog, FileStep::kOpen);
  int32_t size = 0;
  error = files.FileSize(handle, &size);
  if (error != 0) RuntimeErrorStop(error, FileRole::kLog, FileStep::kSize);
  error = files.Seek(handle, 0);
  if (error != 0) RuntimeErrorStop(error, FileRole::kLog, FileStep::kSeekForRead);
  previous.kind = PreviousLog::Kind::kFile;
  previous.bytes.resize(static_cast<uint32_t>(size));
  size_t got = 0;
  error = files.Read(handle, previous.bytes.data(), previous.bytes.size(), &got);
  if (error != 0) RuntimeErrorStop(error, FileRole::kLog, FileStep::kRead);
  // Fewer bytes than the size said, as for a record: the journal would not
  // hold the whole log.
  if (got != previous.bytes.size()) RuntimeErrorStop(100, FileRole::kLog, FileStep::kRead);
  error = files.Close(handle);
  if (error != 0) RuntimeErrorStop(error, FileRole::kLog, FileStep::kCloseAfterRead);
  return previous;
}

void LogWrite(const std::string& text) {
  for (char c : text) {
    if (theLog.used == kBufferSize) FlushOrStop(FileStep::kWrite);
    theLog.buffer[theLog.used++] = static_cast<uint8_t>(c);
  }
  if (theLog.used == kBufferSize) FlushOrStop(FileStep::kWrite);
}

void LogWriteLine(const std::string& text) { LogWrite(text + "\r\n"); }

void LogFlush() { FlushOrStop(FileStep::kFlush); }

void CloseLog() {
  FlushOrStop(FileStep::kCloseFlush);
  // Once the close was tried the handle is gone, whatever the outcome.
  theLog.open = false;
  int error = platform::CurrentEnv().Close(theLog.handle);
  theLog.handle = -1;
  if (error != 0) RuntimeErrorStop(error, FileRole::kLog, FileStep::kClose);
}

void CloseLogQuietly() {
  if (!theLog.open) return;
  WriteBuffer();
  platform::CurrentEnv().Close(theLog.handle);
  theLog = LogState{};
}

}  // namespace bbsfiles
