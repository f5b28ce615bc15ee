/*
 * Stands in front of another Env and sorts its calls into two kinds: those that would change
 * something are answered here with kAccessDenied, and the rest go to wrapped_ with their results
 * passed back as they are. Handles are the wrapped Env's own, so no state is kept here.
 */
#include "platform/read_only_env.h"

#include "platform/dos_errors.h"

namespace platform {

int ReadOnlyEnv::QueryAttributes(const std::string& dosPath, bool* isDirectory) {
  return wrapped_.QueryAttributes(dosPath, isDirectory);
}

int ReadOnlyEnv::OpenExisting(const std::string& dosPath, FileHandle* handle) {
  // Sent to OpenReadOnly so that the handle can't write in the wrapped Env either, and read-only
  // files open too.
  return wrapped_.OpenReadOnly(dosPath, handle);
}

int ReadOnlyEnv::OpenReadOnly(const std::string& dosPath, FileHandle* handle) {
  return wrapped_.OpenReadOnly(dosPath, handle);
}

// The handle is left untouched, so a caller must not use it after this failure.
int ReadOnlyEnv::Create(const std::string&, FileHandle*) { return kAccessDenied; }

int ReadOnlyEnv::Seek(FileHandle handle, int32_t position) {
  return wrapped_.Seek(handle, position);
}

int ReadOnlyEnv::Read(FileHandle handle, void* buffer, size_t count, size_t* got) {
  return wrapped_.Read(handle, buffer, count, got);
}

int ReadOnlyEnv::Write(FileHandle, const void*, size_t, size_t* written) {
  *written = 0;
  return kAccessDenied;
}

int ReadOnlyEnv::ReadRecordFields(FileHandle handle, const RecordField& field, size_t count,
                                  uint8_t* fields, size_t* records) {
  return wrapped_.ReadRecordFields(handle, field, count, fields, records);
}

int ReadOnlyEnv::FileSize(FileHandle handle, int32_t* size) {
  return wrapped_.FileSize(handle, size);
}

int ReadOnlyEnv::Close(FileHandle handle) { return wrapped_.Close(handle); }

int ReadOnlyEnv::Delete(const std::string&) { return kAccessDenied; }

int ReadOnlyEnv::Truncate(FileHandle, int32_t) { return kAccessDenied; }

int ReadOnlyEnv::HostPathOf(const std::string& dosPath, std::string* hostPath) {
  return wrapped_.HostPathOf(dosPath, hostPath);
}

PathProbe ReadOnlyEnv::Probe(const std::string& dosPath, FileAccess access) {
  // access is passed on unchanged: a question about writing gets the wrapped Env's answer, not
  // this class's refusal.
  return wrapped_.Probe(dosPath, access);
}

char ReadOnlyEnv::CurrentDrive() { return wrapped_.CurrentDrive(); }

bool ReadOnlyEnv::CurrentDirectory(char drive, std::string* directory) {
  return wrapped_.CurrentDirectory(drive, directory);
}

}  // namespace platform
