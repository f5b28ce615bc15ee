// The host clock: local date and time from gettimeofday and localtime_r.
#include <sys/time.h>

#include <ctime>

#include "platform/host.h"

namespace platform {

namespace {
struct HostNow {
  std::tm local;
  int hundredths;
};

HostNow ReadHost() {
  timeval now = {};
  gettimeofday(&now, nullptr);
  HostNow result = {};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &result.local);
  result.hundredths = static_cast<int>(now.tv_usec / 10000);
  return result;
}
}  // namespace

LocalDate ReadHostDate() {
  HostNow now = ReadHost();
  return {now.local.tm_year + 1900, now.local.tm_mon + 1, now.local.tm_mday};
}

LocalTime ReadHostTime() {
  HostNow now = ReadHost();
  // A leap second (tm_sec 60) is shown as the last second of its minute.
  int second = now.local.tm_sec > 59 ? 59 : now.local.tm_sec;
  return {now.local.tm_hour, now.local.tm_min, second, now.hundredths};
}

}  // namespace platform
