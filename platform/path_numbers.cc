/*
 * Guesses that a path follows its predecessor as it did last time, falls back to the hash, and
 * records the newest successor for the next guess.
 */
#include "platform/path_numbers.h"

namespace platform {

uint32_t PathNumbers::NumberOf(const std::string& path) {
  if (last_ != kNone) {
    uint32_t expected = next_[last_];
    if (expected != kNone && paths_[expected] == path) return last_ = expected;
  }
  auto [known, added] = numbers_.try_emplace(path, static_cast<uint32_t>(paths_.size()));
  if (added) {
    paths_.push_back(path);
    next_.push_back(kNone);
  }
  uint32_t number = known->second;
  // After A, B, A, C the entry for A changes from 1 to 2.
  if (last_ != kNone) next_[last_] = number;
  return last_ = number;
}

void PathNumbers::Clear() {
  paths_.clear();
  numbers_.clear();
  next_.clear();
  // A stale last_ would index the emptied next_.
  last_ = kNone;
}

}  // namespace platform
