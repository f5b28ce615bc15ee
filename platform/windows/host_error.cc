#include "platform/windows/host_error.h"

namespace platform {

namespace {
constexpr uint32_t kWriteProtect = 19;   // ERROR_WRITE_PROTECT: critical error 0
constexpr uint32_t kGenFailure = 31;     // ERROR_GEN_FAILURE: critical error 12
constexpr int kCriticalErrorBase = 150;  // 150 + the critical error
}  // namespace

int DosErrorFromWin32(uint32_t hostError) {
  if (hostError >= kWriteProtect && hostError <= kGenFailure) {
    return kCriticalErrorBase + static_cast<int>(hostError - kWriteProtect);
  }
  switch (hostError) {
    case 2:   // ERROR_FILE_NOT_FOUND
    case 3:   // ERROR_PATH_NOT_FOUND
    case 4:   // ERROR_TOO_MANY_OPEN_FILES
    case 5:   // ERROR_ACCESS_DENIED
    case 12:  // ERROR_INVALID_ACCESS
    case 15:  // ERROR_INVALID_DRIVE
    case 32:  // ERROR_SHARING_VIOLATION
    case 33:  // ERROR_LOCK_VIOLATION
      return static_cast<int>(hostError);
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return kDiskFull;
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 206:  // ERROR_FILENAME_EXCED_RANGE
    case 267:  // ERROR_DIRECTORY
      return kPathNotFound;
    default:
      return kGeneralFailure;
  }
}

}  // namespace platform
