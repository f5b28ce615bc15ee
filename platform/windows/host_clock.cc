// The host clock: local date and time from GetLocalTime (the time zone that
// Windows is set to).
#include <windows.h>

#include "platform/host.h"

namespace platform {

LocalDate ReadHostDate() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

LocalTime ReadHostTime() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  return {now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

}  // namespace platform
