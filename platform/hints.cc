#include "platform/hints.h"

#include <utility>

#include "platform/shown_text.h"

namespace platform {

namespace {
struct Hints {
  std::string source;
  std::vector<std::string> lines;
};

Hints& Collected() {
  static Hints hints;
  return hints;
}
}  // namespace

void SetHintSource(std::string programName) { Collected().source = std::move(programName); }

void AddHint(std::string line) { Collected().lines.push_back(std::move(line)); }

std::vector<std::string> TakeHints() {
  std::vector<std::string> lines = std::exchange(Collected().lines, {});
  for (std::string& line : lines) {
    // Hints name host paths and folder texts, which may hold any byte.
    line = ShownText(line);
    if (!Collected().source.empty()) line = Collected().source + ": " + line;
  }
  return lines;
}

}  // namespace platform
