// How the host's errno values become the DOS error numbers that the file
// layer reports.
#pragma once

namespace platform {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 101;
constexpr int kGeneralFailure = 162;

// ENOENT is 2 when the file's directory exists and 3 when it does not;
// every errno the table does not name is a general failure (162).
int DosErrorFromErrno(int hostError, bool directoryExists);

}  // namespace platform
