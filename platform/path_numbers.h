// Numbers for the DOS paths a run opens again and again: 0, 1, 2... in the
// order the paths were first given, each path kept once.
//
// A purge opens the same few dozen files in the same order for every user
// (the message files, VOTE.CFG, a vote file per topic), tens of thousands of
// opens in a large run. So the path that followed the last one given, when
// that was last given, is compared first, and only a path out of that order
// is looked up by its hash.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class PathNumbers {
 public:
  // path's number, given it a new one when it is new.
  uint32_t NumberOf(const std::string& path);
  // The path numbered number; it stays where it is until Clear.
  const std::string& PathOf(uint32_t number) const { return paths_[number]; }
  size_t size() const { return paths_.size(); }
  void Clear();

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  std::deque<std::string> paths_;  // by number
  std::unordered_map<std::string, uint32_t> numbers_;
  std::vector<uint32_t> next_;  // by number: the number given right after it, last time
  uint32_t last_ = kNone;
};

}  // namespace platform
