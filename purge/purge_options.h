// The operator's selection criteria: a record of settings with their
// defaults, filled from the command line (app::ParseOptions) and handed to
// the purge pass, which only reads it.
#pragma once

#include <cstdint>
#include <string>

namespace purge {

struct PurgeOptions {
  bool prompt = false;
  int16_t maxSec = 254;
  int16_t minSec = 1;
  int32_t notCalledDays = -1;  // negative: the days test is off
  int32_t uploadKLimit = -1;
  int32_t downloadKLimit = 2147483647;
  float postCallRatio = -1.0f;
  float upDownRatio = -1.0f;
  std::string flagLetters;  // at most 26 characters
};

}  // namespace purge
