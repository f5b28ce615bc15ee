// Option value texts for checking the extended-precision numbers of one
// build against another's: seeded random texts weighted toward the places
// where a wrong rounding shows (halfway between two floats or two extended
// values, exact ties, long mantissas, the ends of the exponent range, the
// 205 edge, hexadecimal exponents) plus malformed ones.
//
// Made with integer arithmetic only (std::mt19937_64 and exact decimal
// expansions), so every build makes the same texts from the same seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/crosscheck/uint128.h"

namespace crosscheck {

// The exact decimal value of significand * 2^power: digits (no leading
// zeros; "0" for zero) times 10^exponent.
struct Decimal {
  std::string digits;
  int64_t exponent;
};
Decimal ExactDecimal(Uint128 significand, int64_t power);

class ValueTexts {
 public:
  explicit ValueTexts(uint64_t seed);
  std::string Next();

  // Hand-picked texts: the documented examples and the edges by name.
  static std::vector<std::string> EdgeTexts();

 private:
  uint64_t Below(uint64_t n) { return random_() % n; }
  bool OneIn(uint64_t n) { return Below(n) == 0; }

  std::string FloatMidpoint();
  std::string ExtendedMidpoint();
  std::string Extreme();
  std::string Tie();
  std::string RandomDecimal();
  std::string Malformed();

  // A text whose value is digits * 10^exponent, in a random notation,
  // sometimes with a sign or leading spaces.
  std::string Render(const Decimal& value);
  // digits cut to a random 9 to 40 significant digits, the last one
  // sometimes moved up; or the whole expansion when short enough.
  Decimal NearBy(const Decimal& exact);
  std::string ExponentText(int64_t exponent);

  std::mt19937_64 random_;
  std::vector<Decimal> landmarks_;  // exact expansions of the range's edges
};

}  // namespace crosscheck
