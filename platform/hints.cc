#include "platform/hints.h"

#include <utility>

namespace platform {

namespace {
std::vector<std::string>& Collected() {
  static std::vector<std::string> hints;
  return hints;
}
}  // namespace

void AddHint(std::string line) { Collected().push_back(std::move(line)); }

std::vector<std::string> TakeHints() { return std::exchange(Collected(), {}); }

}  // namespace platform
