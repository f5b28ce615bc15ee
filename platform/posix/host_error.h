// How the host's errno values become the DOS error numbers that the file
// layer reports.
#pragma once

#include "platform/dos_errors.h"

namespace platform {

// ENOENT is 2 when the file's directory exists and 3 when it does not;
// every errno the table does not name is a general failure (162).
int DosErrorFromErrno(int hostError, bool directoryExists);

}  // namespace platform
