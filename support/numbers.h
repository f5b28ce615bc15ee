// Reading option values and formatting report numbers, to the character.
//
// Reals are the x87's 80-bit extended type (support/extended.h). An error position is 0 when the
// whole text was accepted, otherwise the 1-based position where reading stopped (length + 1 when
// the text ended too early); a rejected text gives the value 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/extended.h"

namespace support {

struct IntParse {
  int32_t value;
  uint16_t errorPosition;
};

struct RealParse {
  Extended value;
  uint16_t errorPosition;
};

IntParse ParseInt(const std::string& text);
RealParse ParseReal(const std::string& text);

// IntText of value, right-aligned in width columns, never cut.
std::string FormatInt(int32_t value, int width);

// x rounded to 18 significant digits (ties to even), then to decimals places
// (halves away from zero), right-aligned in width columns, never cut.
std::string FormatFixed(Extended x, int width, int decimals);

// value rounded to the nearest 32-bit float, ties to even, subnormal floats
// included; nullopt when that would overflow (a magnitude of 2^128 - 2^103
// or more, where even FLT_MAX is more than half a step away).
std::optional<float> NearestFloat(Extended value);

}  // namespace support
