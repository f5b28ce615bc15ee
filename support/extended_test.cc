/*
 * Checks the 80-bit real at the level of its bits: widening, arithmetic, subnormals, comparisons,
 * narrowing to float and conversion to and from decimal. Most tests are tables that pair a
 * computed value with the exact fields expected, chosen at ties and at the ends of the range,
 * where a second rounding or a wrong exponent limit would show. The same tables hold for either
 * way of computing. Where MPFR computes on a machine whose long double is the x87 format, two more
 * tests draw random operands and compare every result with the FPU or the C library.
 */
#include "support/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace support {
namespace {

// Takes the fields as they are, with no normalizing: the caller must set the integer bit itself
// whenever the exponent field is not 0.
Extended X87(uint16_t signExponent, uint64_t significand) {
  return Extended::FromBits({signExponent, significand});
}

// Landmarks of the x87 format.
const Extended kSmallest = X87(0x0000, 1);                    // 2^-16445, the smallest subnormal
// Exponent field 1 means 2^(1 - 16383). Field 0 has the same scale but no integer bit, so a
// significand of 1 there is worth 2^(-16382 - 63) = 2^-16445.
const Extended kMinNormal = X87(0x0001, 0x8000000000000000);  // 2^-16382
// The field 0x7ffe is 32766, and 32766 - 16383 = 16383; the next field, 0x7fff, is kept for
// infinity and NaN.
const Extended kMax = X87(0x7ffe, 0xffffffffffffffff);        // (2 - 2^-63) * 2^16383
const Extended kInfinity = X87(0x7fff, 0x8000000000000000);
const Extended kOne = X87(0x3fff, 0x8000000000000000);

// Results are compared as fields and not with Extended's own ==, which holds between +0 and -0 and
// would let a lost sign pass.
struct BitsCase {
  const char* what;
  Extended value;
  X87Bits bits;
};

TEST(ExtendedTest, IntegersAndFloatsWidenExactly) {
  // The exponent field is 0x3fff plus the power of two of the leading bit. So 10 = 1.25 * 2^3 has
  // the field 0x4002 and the significand 1010 in binary followed by zeros; INT64_MIN is -2^63,
  // with the field 0x3fff + 63 = 0x403e and the sign bit on top, 0xc03e.
  const std::vector<BitsCase> cases = {
      {"0", Extended(0), {0x0000, 0}},
      {"+0 by default", Extended(), {0x0000, 0}},
      {"1", Extended(1), {0x3fff, 0x8000000000000000}},
      {"-1", Extended(-1), {0xbfff, 0x8000000000000000}},
      {"10", Extended(10), {0x4002, 0xa000000000000000}},
      {"INT32_MAX", Extended(INT32_MAX), {0x401d, 0xfffffffe00000000}},
      {"INT32_MIN", Extended(INT32_MIN), {0xc01e, 0x8000000000000000}},
      {"INT64_MAX", Extended(INT64_MAX), {0x403d, 0xfffffffffffffffe}},
      {"INT64_MIN", Extended(INT64_MIN), {0xc03e, 0x8000000000000000}},
      {"0.1f", Extended(0.1f), {0x3ffb, 0xcccccd0000000000}},
      {"-0.0f", Extended(-0.0f), {0x8000, 0}},
      {"FLT_MAX", Extended(FLT_MAX), {0x407e, 0xffffff0000000000}},
      {"FLT_MIN", Extended(FLT_MIN), {0x3f81, 0x8000000000000000}},
      // Float subnormals are normal numbers in the wider exponent range.
      {"2^-149", Extended(std::ldexp(1.0f, -149)), {0x3f6a, 0x8000000000000000}},
      {"3 * 2^-149", Extended(std::ldexp(3.0f, -149)), {0x3f6b, 0xc000000000000000}},
      {"inf", Extended(INFINITY), {0x7fff, 0x8000000000000000}},
      {"-inf", Extended(-INFINITY), {0xffff, 0x8000000000000000}},
  };
  for (const BitsCase& c : cases) EXPECT_EQ(c.value.Bits(), c.bits) << c.what;
  // A NaN is tested by its class alone, since its sign and payload may differ between the two ways
  // of computing.
  EXPECT_TRUE(Extended(NAN).IsNaN());
}

TEST(ExtendedTest, ArithmeticRoundsToNearestEven) {
  // 2^63 does not fit an int64_t, so it is built as 2^62 * 2. At this size the last bit of the
  // significand is worth exactly 1, which makes adding 1/2 a true tie.
  const Extended two63 = Extended(INT64_C(1) << 62) * Extended(2);
  const Extended half(0.5f);
  // Below 1 the step is 2^-64, half the step above it. So 1 - 2^-64 is exact, while 1 - 2^-65 is a
  // tie between that odd significand and 1, and goes to 1. The largest value's step is 2^(16383 -
  // 63) = 2^16320; half of it, 2^16319, has the exponent field 16319 + 16383 = 0x7fbe.
  const std::vector<BitsCase> cases = {
      {"1/3", Extended(1) / Extended(3), {0x3ffd, 0xaaaaaaaaaaaaaaab}},
      {"2/3", Extended(2) / Extended(3), {0x3ffe, 0xaaaaaaaaaaaaaaab}},
      {"1/10", Extended(1) / Extended(10), {0x3ffb, 0xcccccccccccccccd}},
      {"-7/10", Extended(-7) / Extended(10), {0xbffe, 0xb333333333333333}},
      // Halfway between two neighbours: the one with the even significand.
      {"2^63 + 1/2", two63 + half, {0x403e, 0x8000000000000000}},
      {"2^63 + 1 + 1/2", two63 + kOne + half, {0x403e, 0x8000000000000002}},
      {"2^63 + 3/4", two63 + Extended(0.75f), {0x403e, 0x8000000000000001}},
      {"1 - 2^-65", kOne - Extended(std::ldexp(1.0f, -65)), {0x3fff, 0x8000000000000000}},
      {"1 - 2^-64", kOne - Extended(std::ldexp(1.0f, -64)), {0x3ffe, 0xffffffffffffffff}},
      {"3 - 3", Extended(3) - Extended(3), {0x0000, 0}},
      {"-0 * 5", Extended(-0.0f) * Extended(5), {0x8000, 0}},
      // Overflow gives infinity; the tie just above the largest value is
      // rounded to the even neighbour, which is 2^16384: infinity too.
      {"max * 2", kMax * Extended(2), {0x7fff, 0x8000000000000000}},
      {"-max - max", -kMax - kMax, {0xffff, 0x8000000000000000}},
      {"max + half its step", kMax + X87(0x7fbe, 0x8000000000000000), {0x7fff, 0x8000000000000000}},
      {"max + a quarter step",
       kMax + X87(0x7fbd, 0x8000000000000000),
       {0x7ffe, 0xffffffffffffffff}},
      {"1 / 0", kOne / Extended(0), {0x7fff, 0x8000000000000000}},
  };
  for (const BitsCase& c : cases) EXPECT_EQ(c.value.Bits(), c.bits) << c.what;
  EXPECT_TRUE((Extended(0) / Extended(0)).IsNaN());
  EXPECT_TRUE((kInfinity - kInfinity).IsNaN());
}

// Below 2^-16382 a result keeps only the bits above 2^-16445, and it is
// rounded once, to nearest even, to exactly those bits.
TEST(ExtendedTest, SubnormalResultsAreRoundedOnceToTheBitsTheyKeep) {
  const Extended half(0.5f);
  // Counted in smallest steps, the minimum normal is 2^63. A third of it is 0x2aaaaaaaaaaaaaaa and
  // two thirds, which rounds up to end in b. One step added to the largest subnormal carries into
  // the integer bit, and the exponent field must then turn from 0 to 1.
  const std::vector<BitsCase> cases = {
      {"min normal / 2", kMinNormal / Extended(2), {0x0000, 0x4000000000000000}},
      {"min normal / 3", kMinNormal / Extended(3), {0x0000, 0x2aaaaaaaaaaaaaab}},
      {"min normal - smallest", kMinNormal - kSmallest, {0x0000, 0x7fffffffffffffff}},
      {"largest subnormal + smallest",
       X87(0x0000, 0x7fffffffffffffff) + kSmallest,
       {0x0001, 0x8000000000000000}},
      {"smallest * 7", kSmallest * Extended(7), {0x0000, 7}},
      {"smallest / 2 (a tie: to 0)", kSmallest * half, {0x0000, 0}},
      {"3 * smallest / 2 (a tie: to 2)", X87(0x0000, 3) * half, {0x0000, 2}},
      {"5 * smallest / 2 (a tie: to 2)", X87(0x0000, 5) * half, {0x0000, 2}},
      {"smallest * 0.75", kSmallest * Extended(0.75f), {0x0000, 1}},
      {"smallest / 3", kSmallest / Extended(3), {0x0000, 0}},
      {"2 * smallest / 3", X87(0x0000, 2) / Extended(3), {0x0000, 1}},
      {"-smallest / 4", -kSmallest / Extended(4), {0x8000, 0}},
      {"min normal * (1 - 2^-64)",
       kMinNormal * X87(0x3ffe, 0xffffffffffffffff),
       {0x0001, 0x8000000000000000}},
      {"min normal / 2 * 3", kMinNormal / Extended(2) * Extended(3), {0x0001, 0xc000000000000000}},
      // Products of two 64-bit significands a hair from a subnormal's
      // halfway point: 1.5 - 2^-70 or so, 2.5 + 2^-70 or so times the
      // smallest. Rounded to 64 bits first they would become ties and then
      // go to the even neighbour, 2 both times.
      {"just below 1.5 steps",
       X87(0x0001, 0x8d464138a6233255) * X87(0x3fc0, 0xadf59406ac6fde3d),
       {0x0000, 1}},
      {"just above 2.5 steps",
       X87(0x0001, 0xdf2dd97f1cfb10f7) * X87(0x3fc0, 0xb7879c65837b52fa),
       {0x0000, 3}},
  };
  for (const BitsCase& c : cases) EXPECT_EQ(c.value.Bits(), c.bits) << c.what;
  // The order must hold across the change from exponent field 0 to 1, and the two zeros must be
  // equal although their bits differ.
  EXPECT_LT(Extended(0), kSmallest);
  EXPECT_LT(kSmallest, X87(0x0000, 2));
  EXPECT_LT(X87(0x0000, 0x7fffffffffffffff), kMinNormal);
  EXPECT_EQ(X87(0x0000, 0), X87(0x8000, 0));
}

TEST(ExtendedTest, ComparisonsLeaveANaNUnordered) {
  // Each comparison needs its own check here, because none follows from negating another: a >=
  // written as the opposite of < would be true for a NaN. As it is, > and >= swap their operands
  // and use < and <=.
  const Extended nan = Extended(0) / Extended(0);
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < kOne);
  EXPECT_FALSE(nan <= kOne);
  EXPECT_FALSE(kOne <= nan);
  EXPECT_FALSE(nan >= nan);
  EXPECT_TRUE(Extended(-1) < Extended(-0.0f));
  EXPECT_TRUE(Extended(-0.0f) <= Extended(0));
  EXPECT_TRUE(kMax < kInfinity);
  EXPECT_TRUE(-kInfinity < -kMax);
  // Rounding to a float moves 0.7 down to about 0.69999999 and 0.3 up to about 0.30000001, so the
  // 64-bit quotients lie on opposite sides of their floats. If the quotients were cut to float
  // precision, both checks would fail.
  EXPECT_TRUE(Extended(7) / Extended(10) > Extended(0.7f));
  EXPECT_TRUE(Extended(3) / Extended(10) < Extended(0.3f));
}

TEST(ExtendedTest, ClassifiesAndTakesTheMagnitude) {
  EXPECT_TRUE(kInfinity.IsInfinite());
  EXPECT_FALSE(kInfinity.IsFinite());
  EXPECT_FALSE(kInfinity.IsNaN());
  EXPECT_TRUE(kMax.IsFinite());
  EXPECT_TRUE(kSmallest.IsFinite());
  // With the exponent field all ones, just the bare integer bit means infinity; the extra bit 62
  // makes this a NaN.
  EXPECT_TRUE(X87(0x7fff, 0xc000000000000000).IsNaN());
  EXPECT_TRUE(Extended(-0.0f).IsNegative());
  EXPECT_FALSE(Extended(0).IsNegative());
  EXPECT_EQ(Extended(-3).Abs().Bits(), Extended(3).Bits());
  // Negation has to work on the sign bit alone, for a subnormal and for zero too. Computing 0 - x
  // would give +0 for x = +0, and only the bits can tell that from -0.
  EXPECT_EQ((-kSmallest).Bits(), (X87Bits{0x8000, 1}));
  EXPECT_EQ((-Extended(0)).Bits(), (X87Bits{0x8000, 0}));
}

struct FloatCase {
  const char* what;
  Extended value;
  float nearest;
};

TEST(ExtendedTest, ToFloatRoundsOnceToNearestEven) {
  // Floats just above 1 are 2^-23 apart, so 1 + 2^-24 is a tie that goes down to 1, and 1 + 3 *
  // 2^-24 a tie that goes up to 1 + 2^-22. With 2^-63 added to the first, it is past the tie and
  // must go up.
  const Extended step(std::ldexp(1.0f, -24));  // half a float step above 1
  // 2^-150 is half the smallest float and cannot be written as one, so it is made as the product
  // 2^-126 * 2^-24. In steps of 2^-149, the ties 1.5 and 2.5 both go to 2, which is 2^-148.
  const Extended tiny(std::ldexp(1.0f, -126));
  const Extended below(std::ldexp(1.0f, -24));
  // FLT_MAX is 2^128 - 2^104, so adding 2^103 lands halfway to 2^128, and that tie becomes
  // infinity. Here the last bit of a 64-bit significand is worth 2^64, so taking 2^64 away gives
  // the nearest value below the tie, which must stay finite.
  const std::vector<FloatCase> cases = {
      {"1 + half a step", kOne + step, 1.0f},
      {"1 + 3 half steps", kOne + Extended(3) * step, 1.0f + std::ldexp(1.0f, -22)},
      {"1 + half a step + 2^-63", kOne + step + Extended(std::ldexp(1.0f, -63)),
       1.0f + std::ldexp(1.0f, -23)},
      {"0.1", Extended(1) / Extended(10), 0.1f},
      {"-0.1", Extended(-1) / Extended(10), -0.1f},
      {"2^-150", tiny * below, 0.0f},
      {"3 * 2^-150", Extended(std::ldexp(3.0f, -126)) * below, std::ldexp(1.0f, -148)},
      {"5 * 2^-150", Extended(std::ldexp(5.0f, -126)) * below, std::ldexp(1.0f, -148)},
      {"2^-150 + 2^-170", tiny * below + tiny * Extended(std::ldexp(1.0f, -44)),
       std::ldexp(1.0f, -149)},
      {"a subnormal extended", kSmallest, 0.0f},
      {"2^128 - 2^103 - 2^64",
       Extended(FLT_MAX) + Extended(std::ldexp(1.0f, 103)) - Extended(std::ldexp(1.0f, 64)),
       FLT_MAX},
      {"2^128 - 2^103", Extended(FLT_MAX) + Extended(std::ldexp(1.0f, 103)), INFINITY},
  };
  for (const FloatCase& c : cases) {
    const float got = c.value.ToFloat();
    // Comparing the bits keeps -0 apart from +0, which == on floats would not do.
    uint32_t gotBits, wantBits;
    std::memcpy(&gotBits, &got, 4);
    std::memcpy(&wantBits, &c.nearest, 4);
    EXPECT_EQ(gotBits, wantBits) << c.what << ": " << got << " instead of " << c.nearest;
  }
}

TEST(ExtendedTest, DecimalValueIsTheCorrectlyRoundedNumber) {
  // The power applies to the digits read as a whole number: twenty digits with the power 4932 - 19
  // have their first digit at 10^4932. 1e-4950 is about 2.74 times the smallest subnormal,
  // 3.645e-4951, and so becomes 3 steps.
  const std::vector<BitsCase> cases = {
      {"1e-1", DecimalValue("1", -1), {0x3ffb, 0xcccccccccccccccd}},            // 0.1L
      {"123456e-3", DecimalValue("123456", -3), {0x4005, 0xf6e978d4fdf3b646}},  // 123.456L
      {"1e4932", DecimalValue("1", 4932), {0x7ffe, 0xd72cb2a95c7ef6cd}},        // 1e4932L
      {"1e-4940", DecimalValue("1", -4940), {0x0000, 0x0000000663278e62}},      // 1e-4940L
      {"1e-4950", DecimalValue("1", -4950), {0x0000, 3}},                       // 1e-4950L
      {"0e100", DecimalValue("0", 100), {0x0000, 0}},
      {"1e4933", DecimalValue("1", 4933), {0x7fff, 0x8000000000000000}},
      {"1e-5000", DecimalValue("1", -5000), {0x0000, 0}},
      // 2^-16446, half the smallest subnormal, goes to the even 0; a little
      // more goes up to the smallest subnormal.
      {"just below half the smallest", DecimalValue("18225997659412373012", -4970), {0x0000, 0}},
      {"just above half the smallest", DecimalValue("18225997659412373013", -4970), {0x0000, 1}},
      // The largest value and the first text that overflows.
      {"LDBL_MAX", DecimalValue("11897314953572317650", 4932 - 19), {0x7ffe, 0xffffffffffffffff}},
      {"just past LDBL_MAX",
       DecimalValue("118973149535723177", 4932 - 17),
       {0x7fff, 0x8000000000000000}},
      // 2^128 - 2^103, which a 53-bit or 113-bit reading misses.
      {"3.4028235677973366163e38",
       DecimalValue("34028235677973366163", 38 - 19),
       {0x407e, 0xffffff8000000000}},
  };
  for (const BitsCase& c : cases) EXPECT_EQ(c.value.Bits(), c.bits) << c.what;
}

TEST(ExtendedTest, DecimalDigitsAreExactOrRoundedToNearestEven) {
  EXPECT_EQ(IntegerDigits(Extended(0)), "0");
  EXPECT_EQ(IntegerDigits(Extended(-42)), "-42");
  // This is 2^64 - 1, with the whole significand set. It is too large for an int64_t, so digits
  // taken through that type would be wrong.
  EXPECT_EQ(IntegerDigits(X87(0x403e, 0xffffffffffffffff)), "18446744073709551615");
  const std::string max = IntegerDigits(kMax);
  // The length shows that no digits are cut off at the top of the range, and the first twenty
  // match the text used for LDBL_MAX above.
  EXPECT_EQ(max.size(), 4933u);
  EXPECT_EQ(max.substr(0, 20), "11897314953572317650");

  struct DigitsCase {
    const char* what;
    Extended value;
    std::string digits;
    int exponent;
  };
  // Dropping the last 5 of the two nineteen-digit integers is a tie: ...678 is even and stays,
  // ...677 is odd and goes up to ...678. Nineteen nines carry through every digit, giving 1
  // followed by zeros, and the exponent rises from 18 to 19.
  const std::vector<DigitsCase> cases = {
      {"1/3", Extended(1) / Extended(3), "333333333333333333", -1},
      {"-2/3", Extended(-2) / Extended(3), "666666666666666667", -1},
      {"0.125 - 2^-64", Extended(0.125f) - Extended(std::ldexp(1.0f, -64)), "125000000000000000",
       -1},
      {"a tie at the 19th digit", Extended(int64_t{1234567890123456785}), "123456789012345678", 18},
      {"another", Extended(int64_t{1234567890123456775}), "123456789012345678", 18},
      {"nineteen nines", X87(0x403e, 0x8ac7230489e7ffff), "100000000000000000", 19},
      {"0", Extended(0), "000000000000000000", 0},
      {"smallest subnormal", kSmallest, "364519953188247460", -4951},
      {"min normal / 3", kMinNormal / Extended(3), "112070104770403117", -4932},
      {"largest", kMax, "118973149535723177", 4932},
  };
  for (const DigitsCase& c : cases) {
    const DecimalDigits got = SignificantDigits(c.value, 18);
    EXPECT_EQ(got.digits, c.digits) << c.what;
    EXPECT_EQ(got.exponent, c.exponent) << c.what;
  }
}

TEST(ExtendedTest, PrintsItsFieldsAndValue) {
  std::ostringstream out;
  // 1/3 is 1.333... * 2^-2, which gives the field 0x3ffd, or 0xbffd with the sign. Infinity is
  // named in words and never reaches the digit conversion.
  out << Extended(-1) / Extended(3) << ' ' << kInfinity;
  EXPECT_EQ(out.str(),
            "bffd:aaaaaaaaaaaaaaab (-3.33333333333333333e-1) 7fff:8000000000000000 (inf)");
}

#if SIFTER_EXTENDED_MPFR && LDBL_MANT_DIG == 64
// The emulation built on x86, checked against the FPU itself.

X87Bits HardwareBits(long double value) {
  // Only the first ten bytes hold the value. The rest is padding with no fixed content, so it must
  // stay out of the comparison.
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  X87Bits bits = {static_cast<uint16_t>(bytes[8] | (bytes[9] << 8)), 0};
  for (int i = 7; i >= 0; --i) bits.significand = (bits.significand << 8) | bytes[i];
  return bits;
}

long double Hardware(X87Bits bits) {
  // The zeros fill the padding too, so the whole object can be copied into the long double.
  unsigned char bytes[sizeof(long double)] = {};
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits.significand >> (8 * i));
  bytes[8] = static_cast<unsigned char>(bits.signExponent);
  bytes[9] = static_cast<unsigned char>(bits.signExponent >> 8);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Operands from every region that rounds differently: subnormals, the
// normal numbers just above them, ordinary and huge numbers, zero and
// infinity, and significands with few or many bits set.
X87Bits RandomOperand(std::mt19937_64& random) {
  const uint16_t sign = (random() & 1) != 0 ? 0x8000 : 0;
  uint64_t significand = random();
  // The fill of the significand and the choice of exponent are drawn separately, so ties and long
  // carries turn up in each region of the range.
  switch (random() % 8) {
    case 0:  // few bits: exact ties are common
      // Keeps the top and the bottom eight bits, leaving 48 zeros between them.
      significand &= 0xff000000000000ffu;
      break;
    case 1:  // a run of ones below the top bits
      significand |= 0x00ffffffffffff00u;
      break;
    default:
      break;
  }
  int exponent = 0;
  switch (random() % 10) {
    case 0:
      // A shift of 0 can leave the integer bit set under exponent field 0. Such a pseudo-denormal
      // is a fair operand, as it counts with exponent 1 in the arithmetic.
      return {sign, significand >> (random() % 64)};  // subnormal
    case 1:
      exponent = 1 + static_cast<int>(random() % 80);  // near the subnormals
      break;
    case 2:
      exponent = 0x7ffe - static_cast<int>(random() % 80);  // near overflow
      break;
    case 3:
      return random() % 2 == 0 ? X87Bits{sign, 0}
                               : X87Bits{static_cast<uint16_t>(sign | 0x7fff), 0x8000000000000000};
    default:
      // Powers from 2^-200 to 2^199 reach past both ends of the float range, so narrowing these
      // operands also meets float subnormals, underflow and overflow.
      exponent = 0x3fff - 200 + static_cast<int>(random() % 400);
      break;
  }
  // The integer bit must be set for a nonzero exponent field; without it the operand would be an
  // unnormal, which counts as a NaN.
  return {static_cast<uint16_t>(sign | exponent), significand | 0x8000000000000000};
}

TEST(ExtendedEmulationTest, MatchesThisMachinesFpu) {
  // The seed is fixed, so a failure comes back with the same operands on the next run.
  std::mt19937_64 random(0x87'87);
  int failures = 0;
  // The limit keeps one systematic mistake from printing a message for each of a million rounds.
  for (int i = 0; i < 1'000'000 && failures < 20; ++i) {
    const X87Bits a = RandomOperand(random);
    X87Bits b = RandomOperand(random);
    // Operands near each other make cancellation and near-ties in subnormal
    // sums: b close to a or to a's half.
    if (i % 4 == 0) b = {a.signExponent, a.significand ^ (random() & 0xff)};
    const Extended x = Extended::FromBits(a);
    const Extended y = Extended::FromBits(b);
    const long double hx = Hardware(a);
    const long double hy = Hardware(b);
    auto check = [&](const char* op, Extended got, long double want) {
      // NaNs need only agree in being NaNs. Everything else must match bit for bit, so a zero of
      // the wrong sign fails.
      const bool same = std::isnan(want) ? got.IsNaN() : got.Bits() == HardwareBits(want);
      if (!same) {
        ++failures;
        ADD_FAILURE() << x << ' ' << op << ' ' << y << " gave " << got << ", the FPU "
                      << Extended::FromBits(HardwareBits(want));
      }
    };
    check("+", x + y, hx + hy);
    check("-", x - y, hx - hy);
    check("*", x * y, hx * hy);
    check("/", x / y, hx / hy);
    EXPECT_EQ(x < y, hx < hy) << x << " < " << y;
    EXPECT_EQ(x <= y, hx <= hy) << x << " <= " << y;
    EXPECT_EQ(x == y, hx == hy) << x << " == " << y;
    const float f = x.ToFloat();
    const float hf = static_cast<float>(hx);
    // Infinity minus infinity aside, an operand here is never a NaN, but the guard keeps the byte
    // comparison to values whose bits are settled.
    if (!std::isnan(hf) && std::memcmp(&f, &hf, sizeof f) != 0) {
      ++failures;
      ADD_FAILURE() << x << " as a float gave " << f << ", the FPU " << hf;
    }
  }
}

TEST(ExtendedEmulationTest, ConversionsMatchTheCLibrary) {
  std::mt19937_64 random(0xdec1'3a1);
  for (int i = 0; i < 100'000; ++i) {
    // The shift of 0 to 63 places spreads the magnitudes: the largest shift leaves 0 or -1, the
    // smallest a full 64-bit integer.
    const int64_t integer = static_cast<int64_t>(random()) >> (random() % 64);
    EXPECT_EQ(Extended(integer).Bits(), HardwareBits(static_cast<long double>(integer)));
    uint32_t floatBits = static_cast<uint32_t>(random());
    float single;
    std::memcpy(&single, &floatBits, sizeof single);
    if (!std::isnan(single)) {
      EXPECT_EQ(Extended(single).Bits(), HardwareBits(static_cast<long double>(single)));
    }
    std::string digits = std::to_string(random() >> (random() % 64));
    // Every second text is up to forty digits long, far more than a 64-bit significand holds, so
    // the rounding has to take the whole text into account.
    if (i % 2 == 0) digits += std::to_string(random());
    // The powers run from -4970 to 4929. One digit at the low end rounds to 0, and twenty digits
    // at the high end overflow to infinity, so both limits are crossed.
    const int64_t power = static_cast<int64_t>(random() % 9'900) - 4'950 - 20;
    const std::string text = digits + "e" + std::to_string(power);
    EXPECT_EQ(DecimalValue(digits, power).Bits(), HardwareBits(std::strtold(text.c_str(), nullptr)))
        << text;
    // A pseudo-denormal (exponent 0 with the integer bit set), which the FPU
    // reads as 1.x times 2^-16382, is read otherwise by printf.
    const X87Bits bits = RandomOperand(random);
    const bool canonical = (bits.signExponent & 0x7fff) != 0 || (bits.significand >> 63) == 0;
    const Extended x = Extended::FromBits(bits);
    if (x.IsFinite() && canonical) {
      char printed[64];
      // "%.17Le" writes one digit before the point and seventeen after it, which makes the
      // eighteen asked of SignificantDigits below.
      std::snprintf(printed, sizeof printed, "%.17Le", std::fabs(Hardware(x.Bits())));
      const DecimalDigits got = SignificantDigits(x, 18);
      // Puts the digits into printf's form, with a sign and at least two digits in the exponent:
      // an exponent of -1 becomes "e-01".
      EXPECT_EQ(got.digits.substr(0, 1) + "." + got.digits.substr(1) + "e" +
                    (got.exponent < 0 ? "-" : "+") + (std::abs(got.exponent) < 10 ? "0" : "") +
                    std::to_string(std::abs(got.exponent)),
                printed)
          << x;
    }
  }
}
#endif

}  // namespace
}  // namespace support
