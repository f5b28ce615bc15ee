/*
 * Lets the wrapped Env open the file first, then passes its result through Noted, which records
 * the path on success and returns a failed open's error untouched.
 */
#include "app/files_read_env.h"

namespace app {

int FilesReadEnv::Noted(int error, const std::string& dosPath) {
  if (error != 0) return error;
  for (const FileRead& file : files_) {
    if (file.dosPath == dosPath) return 0;
  }
  std::string hostPath;
  // A failed lookup blanks the host name but doesn't fail the open.
  if (wrapped().HostPathOf(dosPath, &hostPath) != 0) hostPath.clear();
  files_.push_back({dosPath, hostPath});
  return 0;
}

int FilesReadEnv::OpenExisting(const std::string& dosPath, platform::FileHandle* handle) {
  return Noted(wrapped().OpenExisting(dosPath, handle), dosPath);
}

int FilesReadEnv::OpenReadOnly(const std::string& dosPath, platform::FileHandle* handle) {
  return Noted(wrapped().OpenReadOnly(dosPath, handle), dosPath);
}

}  // namespace app
