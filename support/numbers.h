// Reading option values and formatting report numbers, to the character.
//
// Reals are the 80-bit extended type (long double with a 64-bit
// significand). An error position is 0 when the whole text was accepted,
// otherwise the 1-based position where reading stopped (length + 1 when the
// text ended too early); a rejected text gives the value 0.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>

static_assert(LDBL_MANT_DIG == 64, "Sifter needs the 80-bit extended long double");

namespace support {

struct IntParse {
  int32_t value;
  uint16_t errorPosition;
};

struct RealParse {
  long double value;
  uint16_t errorPosition;
};

IntParse ParseInt(const std::string& text);
RealParse ParseReal(const std::string& text);

// IntText of value, right-aligned in width columns, never cut.
std::string FormatInt(int32_t value, int width);

// x rounded to 18 significant digits (ties to even), then to decimals places
// (halves away from zero), right-aligned in width columns, never cut.
std::string FormatFixed(long double x, int width, int decimals);

}  // namespace support
