/*
 * Gathers lines in one process-wide store and hands them over once, prefixed on the way out.
 */
#include "platform/hints.h"

#include <utility>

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
  // The name is applied here, not in AddHint, so it also covers lines added before it was set.
  if (!Collected().source.empty()) {
    for (std::string& line : lines) line = Collected().source + ": " + line;
  }
  return lines;
}

}  // namespace platform
