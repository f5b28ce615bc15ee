// The DOS error numbers the file layer reports, as DOS itself gives them;
// each host half maps its own errors onto them (platform/posix/host_error.h,
// platform/windows/host_error.h).
#pragma once

namespace platform {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 101;
constexpr int kGeneralFailure = 162;

}  // namespace platform
