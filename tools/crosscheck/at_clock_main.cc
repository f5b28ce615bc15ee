// sifter-at-clock: runs sifter exactly as the sifter program does, but with
// the local date and time fixed, so that runs of two builds (or at two
// moments) on the same files can be compared byte for byte. For tests only:
// sifter itself always reads the host clock.
//
//   sifter-at-clock YYYY-MM-DD HH:MM:SS [sifter's arguments...]
#include <cstdio>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/clock.h"
#include "platform/clock_testing.h"
#include "platform/screen.h"

namespace {

bool ReadFields(const char* text, const char* format, int* a, int* b, int* c) {
  char end = '\0';
  return std::sscanf(text, format, a, b, c, &end) == 3;
}

}  // namespace

int main(int argc, char** argv) {
  platform::LocalDate date{};
  platform::LocalTime time{};
  if (argc < 3 || !ReadFields(argv[1], "%4d-%2d-%2d%c", &date.year, &date.month, &date.day) ||
      !ReadFields(argv[2], "%2d:%2d:%2d%c", &time.hour, &time.minute, &time.second)) {
    std::fprintf(stderr, "usage: sifter-at-clock YYYY-MM-DD HH:MM:SS [arguments...]\n");
    return 2;
  }
  platform::SetClockForTesting([date] { return date; }, [time] { return time; });
  platform::ScreenStart();
  int code = app::RunSifter(std::vector<std::string>(argv + 3, argv + argc));
  platform::ScreenFinish();
  return code;
}
