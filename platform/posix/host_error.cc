/*
 * Folds the host's many errno values into a few DOS error codes, keeping no state.
 */
#include "platform/posix/host_error.h"

#include <cerrno>

namespace platform {

int DosErrorFromErrno(int hostError, bool directoryExists) {
  switch (hostError) {
    case ENOENT:
      // ENOENT alone does not tell a missing file from a missing directory, so the caller's flag
      // decides.
      return directoryExists ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    // Even 0 gives a failure code here.
    default:
      return kGeneralFailure;
  }
}

}  // namespace platform
