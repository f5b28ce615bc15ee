/*
 * Makes decimal texts from a seed that lie at, or a digit away from, the places where reading a
 * number has to round, overflow, underflow or refuse. Next picks a kind of text; most generators
 * expand significand * 2^power exactly with ExactDecimal, some move the digits off that point with
 * NearBy, and Render chooses the spacing, sign and notation. They share random_, so the number and
 * order of the draws are part of the result: adding, dropping or moving one changes the texts that
 * follow for the same seed. EdgeTexts is a fixed list and draws nothing.
 */
#include "tools/crosscheck/value_texts.h"

#include <algorithm>

namespace crosscheck {

namespace {

// A non-negative integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  explicit BigDecimal(Uint128 value) {
    // Runs at least once, so zero still gets a limb and Digits can call back().
    do {
      limbs_.push_back(static_cast<uint32_t>((value % kBase).Low()));
      value /= kBase;
    } while (value != 0);
  }

  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(product % kBase);
      carry = product / kBase;
    }
    // The last carry is below factor, which at 5^13 = 1220703125 exceeds the base, so it may need
    // two new limbs.
    while (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  std::string Digits() const {
    std::string text = std::to_string(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) {
      const std::string limb = std::to_string(limbs_[i]);
      // Limbs below the top one keep their leading zeros: {5, 1} reads "1000000005".
      text += std::string(9 - limb.size(), '0') + limb;
    }
    return text;
  }

 private:
  // The largest power of ten that fits a 32-bit limb, so each limb is nine decimal digits.
  static constexpr uint64_t kBase = 1'000'000'000;
  std::vector<uint32_t> limbs_;
};

// Makes shifts such as kOne << 64 happen in 128 bits; a plain 1 would be shifted as an int.
constexpr Uint128 kOne = 1;

// Adds one unit in the last place of a digit string.
std::string Increment(std::string digits) {
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  // Only nines (or nothing) were passed: "999" has become "000" and grows to "1000".
  if (i == 0) return "1" + digits;
  ++digits[i - 1];
  return digits;
}

// Takes one unit off the last place of a digit string that is not all zeros.
std::string Decrement(std::string digits) {
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '0') digits[--i] = '9';
  if (i > 0) --digits[i - 1];
  // A borrow can leave a zero in front: "1000" becomes "0999" and is returned as "999"; "1" gives
  // "0".
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

std::string Hex(uint64_t value, bool upper) {
  static const char* const kDigits[] = {"0123456789abcdef", "0123456789ABCDEF"};
  std::string text;
  do {
    text.insert(text.begin(), kDigits[upper ? 1 : 0][value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

}  // namespace

// Returns significand * 2^power as digits * 10^exponent without rounding. A negative power uses
// 2^-n = 5^n / 10^n: for (3, -2) the digits are 3 * 25 = 75 and the exponent is -2, which is 0.75.
Decimal ExactDecimal(Uint128 significand, int64_t power) {
  // Zero has no trailing zeros to strip, so without this it would keep a negative power as its
  // exponent.
  if (significand == 0) return {"0", 0};
  BigDecimal value(significand);
  // 2^29 and 5^13 keep every limb product within 64 bits.
  for (int64_t left = power; left > 0; left -= 29) {
    value.Multiply(uint32_t{1} << std::min<int64_t>(left, 29));
  }
  // Thirteen fives at a time, because 5^14 no longer fits the 32-bit factor.
  for (int64_t left = -power; left > 0; left -= 13) {
    uint32_t factor = 1;
    for (int64_t i = 0; i < std::min<int64_t>(left, 13); ++i) factor *= 5;
    value.Multiply(factor);
  }
  Decimal decimal = {value.Digits(), power < 0 ? power : 0};
  // Gives each value one shortest form, since NearBy and Tie judge by the number of digits: 5 * 2
  // = 10 becomes "1" with exponent 1.
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
    decimal.digits.pop_back();
    ++decimal.exponent;
  }
  return decimal;
}

ValueTexts::ValueTexts(uint64_t seed) : random_(seed) {
  const Uint128 max64 = ~uint64_t{0};
  // Extreme picks from these by index, so their order and count also decide what a seed produces.
  landmarks_ = {
      ExactDecimal(max64, 16320),              // the largest extended value
      ExactDecimal(1, -16382),                 // the smallest normal one
      ExactDecimal((kOne << 63) - 1, -16445),  // the largest subnormal
      ExactDecimal(1, -16445),                 // the smallest subnormal
      ExactDecimal(1, -16446),                 // half of it
      ExactDecimal(3, -16446),                 // one and a half of it
      ExactDecimal((kOne << 25) - 1, 103),     // 2^128 - 2^103: the 205 edge
      ExactDecimal((kOne << 24) - 1, 104),     // FLT_MAX
      ExactDecimal(1, -126),                   // FLT_MIN
      ExactDecimal(1, -149),                   // the smallest float
      ExactDecimal(1, -150),                   // half of it
      ExactDecimal(3, -150),                   // one and a half of it
      ExactDecimal(max64, 0),                  // 2^64 - 1
      ExactDecimal((kOne << 65) - 1, 0),       // 2^65 - 1
  };
}

std::string ValueTexts::Next() {
  // Of the 100 values, 28 go to float midpoints, 15 to extended midpoints, 20 to extremes, 10 to
  // ties, 15 to random decimals and 12 to malformed texts.
  const uint64_t kind = Below(100);
  if (kind < 28) return FloatMidpoint();
  if (kind < 43) return ExtendedMidpoint();
  if (kind < 63) return Extreme();
  if (kind < 73) return Tie();
  if (kind < 88) return RandomDecimal();
  return Malformed();
}

// Halfway between two neighbouring floats (or, now and then, a float
// itself), anywhere from the subnormals to FLT_MAX.
std::string ValueTexts::FloatMidpoint() {
  const bool itself = OneIn(10);
  // Subnormal floats are multiples of 2^-149, so the point between fraction and fraction + 1 is (2
  // * fraction + 1) * 2^-150.
  if (OneIn(8)) {
    const uint64_t fraction = Below(uint64_t{1} << 23);
    return Render(
        NearBy(itself ? ExactDecimal(fraction, -149) : ExactDecimal(2 * fraction + 1, -150)));
  }
  // The power of two of the leading bit, from -126 to 127 for normal floats.
  int64_t exponent = 0;
  switch (Below(6)) {
    case 0:
      exponent = -126 + static_cast<int64_t>(Below(8));
      break;
    case 1:
      exponent = 127 - static_cast<int64_t>(Below(8));
      break;
    case 2:
      exponent = -8 + static_cast<int64_t>(Below(16));  // where ratios lie
      break;
    default:
      exponent = -126 + static_cast<int64_t>(Below(254));
      break;
  }
  const uint64_t significand = (uint64_t{1} << 23) | Below(uint64_t{1} << 23);
  if (itself) return Render(NearBy(ExactDecimal(significand, exponent - 23)));
  // Doubling and adding one appends a 25th bit, half a unit of the float's last place. Significand
  // 2^23 with exponent 0 gives (2^24 + 1) * 2^-24 = 1.000000059604644775390625, halfway between 1
  // and the next float.
  return Render(NearBy(ExactDecimal(2 * significand + 1, exponent - 24)));
}

// Halfway between two neighbouring extended values.
std::string ValueTexts::ExtendedMidpoint() {
  const uint64_t significand = (uint64_t{1} << 63) | random_();
  const int64_t exponent =
      OneIn(2) ? -40 + static_cast<int64_t>(Below(80)) : -330 + static_cast<int64_t>(Below(660));
  // The doubled significand has 65 bits, so it must be widened before the multiplication or its
  // top bit would be lost.
  return Render(NearBy(ExactDecimal(2 * Uint128(significand) + 1, exponent - 64)));
}

// The ends of the range: near the largest value, the smallest normal one
// and the subnormals, the exponent limits, the 205 edge and the float edges.
std::string ValueTexts::Extreme() {
  if (OneIn(2)) return Render(NearBy(landmarks_[Below(landmarks_.size())]));
  std::string digits = std::to_string(1 + Below(9));
  const uint64_t length = Below(25);
  for (uint64_t i = 0; i < length; ++i) digits += static_cast<char>('0' + Below(10));
  int64_t exponent = 0;
  switch (Below(5)) {
    // The largest extended value is about 1.19E4932, so 4925 to 4940 falls on both sides of it.
    case 0:
      exponent = 4'925 + static_cast<int64_t>(Below(16));
      break;
    case 1:
      exponent = -4'960 + static_cast<int64_t>(Below(36));
      break;
    case 2: {
      static const int64_t kLimits[] = {4'997, 4'998, 4'999, 5'000, -4'997, -4'998, -4'999, -5'000};
      exponent = kLimits[Below(8)];
      break;
    }
    case 3: {
      // Many fraction digits take the power past the exponent's own limit.
      // (One draw a statement: the order of a sum's operands is the
      // compiler's choice, and every build must make the same texts.)
      const std::string sign = OneIn(2) ? "-" : "";
      // Up to 299 zeros and 25 digits can put the last digit at 10^-5024, although the written
      // exponent is never below -4700.
      const std::string zeros(Below(300), '0');
      const std::string power = ExponentText(-4'700 + static_cast<int64_t>(Below(400)));
      return sign + "0." + zeros + digits + "E" + power;
    }
    default:
      exponent = 36 + static_cast<int64_t>(Below(5));
      break;
  }
  // Here exponent belongs to the first digit, while Decimal counts from the last: "123" at 38
  // becomes 123 * 10^36.
  return Render({digits, exponent - static_cast<int64_t>(digits.size()) + 1});
}

// Texts whose exact value is a tie: halfway between two floats with few
// enough digits to be read exactly; mantissas of 20 digits, halfway between
// two extended values, that the digit-by-digit reading rounds; and
// m * 10^p halfway between two extended values, rounded by the scaling.
std::string ValueTexts::Tie() {
  // Ties go straight to Render: NearBy could change a digit, and the value would no longer be a
  // tie.
  switch (Below(3)) {
    case 0:
      for (;;) {
        const uint64_t significand = (uint64_t{1} << 23) | Below(uint64_t{1} << 23);
        const Decimal tie = ExactDecimal(2 * significand + 1, -9 + static_cast<int64_t>(Below(46)));
        // Nineteen digits stay below 10^19 and so fit 64 bits. The powers drawn, -9 to 36, keep
        // within that: the largest value is under 2^25 * 2^36 = 2^61.
        if (tie.digits.size() <= 19) return Render(tie);
      }
    case 1: {
      // From 2^64 to 2^65 - 1 neighbouring extended values are 2 apart, so an odd value lies
      // exactly halfway between two.
      const Uint128 value = (kOne << 64) | (kOne * random_());
      return Render({ExactDecimal(value, 0).digits, -static_cast<int64_t>(Below(25))});
    }
    default: {
      const int64_t power = 1 + static_cast<int64_t>(Below(27));
      Uint128 five = 1;
      for (int64_t i = 0; i < power; ++i) five *= 5;
      // An odd m with m * 5^power of exactly 65 bits.
      const Uint128 low = ((kOne << 64) + five - 1) / five;
      const Uint128 high = ((kOne << 65) - 1) / five;
      // The arithmetic is unsigned: with an empty range, high - low + 1 below would be zero or
      // wrap around.
      if (high < low) return Tie();
      Uint128 m = low + (kOne * random_()) % (high - low + 1);
      // Steps to an odd neighbour inside the range: for power 27, m = 4 would go to 5, which is
      // above high, so it becomes 3.
      if (m % 2 == 0) m = m + 1 <= high ? m + 1 : m - 1;
      if (m < low) return Tie();
      return Render({ExactDecimal(m, 0).digits, power});
    }
  }
}

std::string ValueTexts::RandomDecimal() {
  const uint64_t length = 1 + Below(40);
  std::string digits;
  for (uint64_t i = 0; i < length; ++i) digits += static_cast<char>('0' + Below(10));
  if (digits[0] == '0' && !OneIn(4)) digits[0] = static_cast<char>('1' + Below(9));
  // Subtracting the length puts the point before the first digit, so the value is 0.ddd * 10^x
  // with x from -60 to 60, however many digits there are.
  return Render({digits, static_cast<int64_t>(Below(121)) - 60 - static_cast<int64_t>(length)});
}

std::string ValueTexts::Malformed() {
  static const std::string kAlphabet = " +-.0123456789eE$aAfFx,";
  std::string text;
  if (OneIn(2)) {
    const uint64_t length = Below(15);
    for (uint64_t i = 0; i < length; ++i) text += kAlphabet[Below(kAlphabet.size())];
    return text;
  }
  text = RandomDecimal();
  // The position may be one past the end: an insertion then appends, while a replacement or
  // removal leaves the text as it was. An edit can also leave a well-formed number.
  const size_t at = Below(text.size() + 1);
  const char c = kAlphabet[Below(kAlphabet.size())];
  switch (Below(3)) {
    case 0:
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
      break;
    case 1:
      if (at < text.size()) text[at] = c;
      break;
    default:
      if (at < text.size()) text.erase(at, 1);
      break;
  }
  return text;
}

// Cuts the expansion to 9 to 40 digits, then may step its last place or append digits.
// 1.000000059604644775390625 cut to nine digits is 1.00000005, below the midpoint; one unit more,
// 1.00000006, is above it.
Decimal ValueTexts::NearBy(const Decimal& exact) {
  const size_t length = 9 + Below(32);
  if (exact.digits.size() <= length && OneIn(3)) return exact;
  Decimal near = exact;
  if (near.digits.size() > length) {
    // Each digit cut off raises the exponent by one, which keeps the magnitude.
    near.exponent += static_cast<int64_t>(near.digits.size() - length);
    near.digits.resize(length);
  }
  switch (Below(4)) {
    case 0:
      near.digits = Increment(near.digits);
      break;
    case 1:
      near.digits = Decrement(near.digits);
      break;
    case 2: {
      const uint64_t extra = 1 + Below(5);
      for (uint64_t i = 0; i < extra; ++i) near.digits += static_cast<char>('0' + Below(10));
      near.exponent -= static_cast<int64_t>(extra);
      break;
    }
    default:
      break;
  }
  return near;
}

std::string ValueTexts::ExponentText(int64_t exponent) {
  const uint64_t style = Below(20);
  const bool upper = OneIn(2);
  if (style == 0)
    return exponent < 0 ? "-$" + Hex(static_cast<uint64_t>(-exponent), upper)
                        : "$" + Hex(static_cast<uint64_t>(exponent), upper);
  // The exponent as a 32-bit two's complement pattern: -10 is written "$FFFFFFF6" or "$fffffff6".
  if (style == 1) return "$" + Hex(static_cast<uint32_t>(exponent), upper);
  // A negative exponent with this style falls through to the plain form at the end.
  if (style == 2 && exponent >= 0) return "+" + std::to_string(exponent);
  if (style == 3) {
    const std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    return (exponent < 0 ? "-00" : "00") + digits;
  }
  return std::to_string(exponent);
}

// Writes the value in one of three notations. Digits "125" with exponent -2 give "1.25" plain,
// "125E-2" with a whole mantissa, or "1.25E0" with one digit before the point, apart from how
// ExponentText spells the exponent. The digits must not be empty.
std::string ValueTexts::Render(const Decimal& value) {
  std::string text;
  if (OneIn(15)) text += std::string(1 + Below(3), ' ');
  const uint64_t sign = Below(10);
  if (sign == 0) text += '-';
  if (sign == 1) text += '+';
  const std::string e = OneIn(2) ? "E" : "e";
  const std::string& digits = value.digits;
  const int64_t length = static_cast<int64_t>(digits.size());
  const uint64_t notation = Below(3);
  // Outside these limits the plain form would need long runs of zeros, so the value is written
  // with one digit before the point instead.
  if (notation == 2 && value.exponent >= -60 && value.exponent <= 20) {
    if (value.exponent >= 0) {
      text += digits + std::string(static_cast<size_t>(value.exponent), '0');
      if (OneIn(4)) text += OneIn(2) ? "." : ".0";
    } else if (length + value.exponent > 0) {
      const size_t point = static_cast<size_t>(length + value.exponent);
      text += digits.substr(0, point) + "." + digits.substr(point);
    } else {
      // The point lies before all the digits: "125" with exponent -5 needs 5 - 3 = 2 zeros and
      // becomes "0.00125".
      text += (OneIn(3) ? "." : "0.") +
              std::string(static_cast<size_t>(-value.exponent - length), '0') + digits;
    }
    return text;
  }
  if (notation == 1) return text + digits + e + ExponentText(value.exponent);
  text += digits.substr(0, 1);
  // A single digit sometimes gets a bare point, as in "5.E3"; substr(1) is then empty.
  if (length > 1 || OneIn(3)) text += "." + digits.substr(1);
  return text + e + ExponentText(value.exponent + length - 1);
}

// The golden program writes these before its random texts, so a new entry adds a line to that file
// but leaves the generated texts unchanged.
std::vector<std::string> ValueTexts::EdgeTexts() {
  return {
      // The documented examples.
      "1.5",
      ".5",
      "5.",
      ".",
      "-.25",
      "1e3",
      "1E+3",
      "2.5E-2",
      "1E$A",
      "",
      "-",
      "E5",
      "$10",
      "1E",
      "1.2.3",
      "1,5",
      "1.5 ",
      "1E4999",
      "1E-4999",
      "1E4933",
      "1E-4950",
      "0.1",
      "0.7",
      "0.3",
      "1E39",
      "1E5000",
      "3.4028236E38",
      "-3.40282356E38",
      "-1E39",
      // Spaces, signs and zeros.
      "  2",
      " ",
      "   ",
      "+",
      "-0",
      "+0",
      "0",
      "-0.0",
      "0E4998",
      "0E-4998",
      "00000000000000000000001",
      "-1",
      "-1.0",
      "1E 1",
      "1E+",
      "1E$",
      "1Ex",
      "1E$x",
      "1E1x",
      "1E-$A",
      "1e-$a",
      "1E$FFFFFFFF",
      "1E$FFFFFFF6",
      "1E$80000000",
      "1E$1386",
      "1E$1387",
      "1E-$1386",
      "1E-$1387",
      "1E3000000000",
      "1E$100000000",
      "inf",
      "nan",
      "0x1p3",
      // The 205 edge: 2^128 - 2^103 and its neighbours.
      "340282356779733661637539395458142568448",
      "340282356779733661637539395458142568447",
      "340282356779733661637539395458142568449",
      "3.4028235677973366163E38",
      "3.4028235677973366162E38",
      "3.40282356779733661637E38",
      "3.4028235677973366E38",
      "3.4028235677973367E38",
      "-3.4028235677973366163E38",
      "3.40282356779733661637539395458E38",
      "3.40282346638528859811704183484516925440E38",
      "3.4028234663852886E38",
      "3.4028234664E38",
      // Float subnormals and their halves.
      "1.4E-45",
      "1.401298464324817E-45",
      "7E-46",
      "7.006492321624085354618647916449580656E-46",
      "7.0064923216240853546E-46",
      "7.0064923216240853547E-46",
      "2.1019476964872256E-45",
      "1E-45",
      "1E-46",
      "1.1754943508222875E-38",
      "1.1754942106924411E-38",
      // Extended subnormals and the range's ends.
      "1E-4951",
      "3.6451995318824746025E-4951",
      "1.8225997659412373012E-4951",
      "1.8225997659412373013E-4951",
      "5.4677992978237119038E-4951",
      "3.3621031431120935063E-4932",
      "3.3621031431120935062E-4932",
      "1E-4940",
      "1.18973149535723176502E4932",
      "1.18973149535723176503E4932",
      "1.1897314953572317650E4932",
      "1.18973149535723177E4932",
      "1E4932",
      "0.1E4933",
      "10E4932",
      "-1E4933",
      // Quotient-like values and integers around 2^64.
      "0.05",
      "0.045",
      "0.125",
      "0.005",
      "1E-3",
      "0.63",
      "0.13",
      "2147483647",
      "2147483648",
      "4294967296",
      "18446744073709551615",
      "18446744073709551616",
      "18446744073709551617",
      "18446744073709551619",
      "36893488147419103231",
      "36893488147419103233",
      "9999999999999999999",
      "99999999999999999999",
      "9999999999999999999999999",
      "16777217",
      "16777219",
      "8388608.5",
      "0.50000002980232238769531250",
      "1.000000059604644775390625",
      "1.0000000596046447753906250001",
      "1.0000000596046447753906249999",
      "33554434",
      "33554438",
  };
}

}  // namespace crosscheck
