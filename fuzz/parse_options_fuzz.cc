// Random command lines into the option parser: it either returns with the
// options set, or ends the run with exit code 0 (the parameter message) or
// 205 (a ratio too large for its float). Nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "console/colour.h"
#include "platform/process.h"
#include "platform/screen_testing.h"
#include "purge/purge_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Arguments are separated by byte 255, so that bytes 0 to 32 inside one
  // stay for the parser's own word splitting.
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 255) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  static std::string screen;
  screen.clear();
  platform::ScreenStartForTesting(&screen, [] { return -1; });
  console::InitColourTable();
  try {
    purge::PurgeOptions options = app::ParseOptions(arguments);
    if (options.flagLetters.size() > 26) std::abort();
  } catch (const platform::RunEnded& ended) {
    if (ended.exitCode != 0 && ended.exitCode != 205) std::abort();
    if (screen.empty()) std::abort();
  }
  return 0;
}
