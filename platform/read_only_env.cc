/*
 * Refuses calls that would change a file without touching wrapped(), and passes an open for
 * reading and writing down as OpenReadOnly.
 */
#include "platform/read_only_env.h"

#include "platform/dos_errors.h"

namespace platform {

int ReadOnlyEnv::OpenExisting(const std::string& dosPath, FileHandle* handle) {
  return wrapped().OpenReadOnly(dosPath, handle);
}

// *handle stays as it was, so only the result tells the caller that nothing was opened.
int ReadOnlyEnv::Create(const std::string&, FileHandle*) { return kAccessDenied; }

int ReadOnlyEnv::Write(FileHandle, const void*, size_t, size_t* written) {
  *written = 0;
  return kAccessDenied;
}

int ReadOnlyEnv::Overwrite(FileHandle, const void*, size_t, size_t* written, bool* held) {
  *written = 0;
  *held = true;
  return kAccessDenied;
}

int ReadOnlyEnv::Delete(const std::string&) { return kAccessDenied; }

int ReadOnlyEnv::Truncate(FileHandle, int32_t) { return kAccessDenied; }

}  // namespace platform
