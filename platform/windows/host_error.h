// How the host's Win32 error codes become the DOS error numbers that the
// file layer reports.
#pragma once

#include <cstdint>

#include "platform/dos_errors.h"

namespace platform {

// Win32 codes that are DOS's own (2, 3, 4, 5, 12, 15, 32, 33, ...) pass
// through; the device errors 19 to 31 (write-protected to general failure)
// are DOS's critical errors 0 to 12 and become 150 to 162; a full disk (39,
// 112) is 101; names Windows can't take (123, 161, 206, 267) are "path not
// found"; every other code is a general failure (162).
int DosErrorFromWin32(uint32_t hostError);

}  // namespace platform
