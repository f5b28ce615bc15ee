#include "support/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace support {
namespace {

// An x87 value by its fields; the comment beside each use names the long
// double literal whose bits these are.
Extended X87(uint16_t signExponent, uint64_t significand) {
  return Extended::FromBits({signExponent, significand});
}

const Extended kZero;

struct IntCase {
  std::string text;
  int32_t value;
  uint16_t errorPosition;
};

TEST(ParseIntTest, AcceptsAndRejectsCharacterForCharacter) {
  const std::vector<IntCase> cases = {
      {"123", 123, 0},
      {"  -45", -45, 0},
      {"+7", 7, 0},
      {"007", 7, 0},
      {"-0", 0, 0},
      {"+0", 0, 0},
      {"$1f", 31, 0},
      {"$1F", 31, 0},
      {"-$10", -16, 0},
      {"+$a", 10, 0},
      {"$FFFFFFFF", -1, 0},
      {"$80000000", INT32_MIN, 0},
      {"-$80000000", INT32_MIN, 0},
      {"$7FFFFFFF", INT32_MAX, 0},
      {"-$FFFFFFFF", 1, 0},
      {"$000000000001", 1, 0},  // leading zeros are not significant digits
      {"2147483647", INT32_MAX, 0},
      {"-2147483648", INT32_MIN, 0},
      {"0000000000002147483647", INT32_MAX, 0},
      {"268435455", 268435455, 0},
      {"2684354559", 0, 11},  // read whole, then out of range after the digits
      {"2684354560", 0, 10},  // 268,435,456 before the tenth digit
      {"9999999999", 0, 10},
      {"99999999999", 0, 10},
      {"2147483648", 0, 11},
      {"-2147483649", 0, 12},
      {"2147483648x", 0, 11},
      {"$100000000", 0, 10},
      {"$123456789", 0, 10},
      {"", 0, 1},
      {"   ", 0, 4},
      {"-", 0, 2},
      {"+", 0, 2},
      {"$", 0, 2},
      {"-$", 0, 3},
      {"$g", 0, 2},
      {"$1g", 0, 3},
      {"--1", 0, 2},
      {"- 1", 0, 2},
      {"12 ", 0, 3},
      {"1.5", 0, 2},
      {"0x10", 0, 2},
      {"12a", 0, 3},
      {"\t5", 0, 1},
      {" \t5", 0, 2},
      {"1e3", 0, 2},
  };
  for (const IntCase& c : cases) {
    const IntParse result = ParseInt(c.text);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.errorPosition, c.errorPosition) << '"' << c.text << '"';
  }
}

struct RealCase {
  std::string text;
  Extended value;
  uint16_t errorPosition;
};

TEST(ParseRealTest, AcceptsAndRejectsCharacterForCharacter) {
  const std::vector<RealCase> cases = {
      {"1.5", Extended(1.5f), 0},
      {".5", Extended(0.5f), 0},
      {"5.", Extended(5), 0},
      {".", kZero, 0},
      {"-.25", Extended(-0.25f), 0},
      {"  +2", Extended(2), 0},
      {"1e3", Extended(1000), 0},
      {"1E+3", Extended(1000), 0},
      {"2.5E-2", X87(0x3ff9, 0xcccccccccccccccd), 0},  // 0.025L
      {"1E$A", Extended(1e10f), 0},
      {"1E-$A", X87(0x3fdd, 0xdbe6fecebdedd5bf), 0},        // 1e-10L
      {"1E$FFFFFFFF", X87(0x3ffb, 0xcccccccccccccccd), 0},  // 0.1L: the hex bits read as -1
      {"0.1", X87(0x3ffb, 0xcccccccccccccccd), 0},          // 0.1L
      {"0.3", X87(0x3ffd, 0x999999999999999a), 0},          // 0.3L
      {"123.456", X87(0x4005, 0xf6e978d4fdf3b646), 0},      // 123.456L
      {"0.000001", X87(0x3feb, 0x8637bd05af6c69b6), 0},     // 1e-6L
      {"1E4932", X87(0x7ffe, 0xd72cb2a95c7ef6cd), 0},       // 1e4932L
      {"1.1897314953572317650E4932", X87(0x7ffe, 0xffffffffffffffff), 0},  // LDBL_MAX
      // The exponent limit, not 4932, bounds the text.
      {"0.1E4933", X87(0x7ffe, 0xd72cb2a95c7ef6cd), 0},
      {"1E-4940", X87(0x0000, 0x0000000663278e62), 0},  // 1e-4940L: subnormal, rounded once
      {"0E4998", kZero, 0},
      {"", kZero, 1},
      {"   ", kZero, 4},
      {"-", kZero, 2},
      {"E5", kZero, 1},
      {"$10", kZero, 1},
      {"1E", kZero, 3},
      {"1E+", kZero, 4},
      {"1E$", kZero, 4},
      {"1Ex", kZero, 3},
      {"1E$x", kZero, 4},
      {"1E1x", kZero, 4},
      {"1E 1", kZero, 3},
      {"1.2.3", kZero, 4},
      {"1,5", kZero, 2},
      {"1.5 ", kZero, 4},
      {"\t1", kZero, 1},
      {"inf", kZero, 1},
      {"nan", kZero, 1},
      {"0x1p3", kZero, 2},
      {"1E4999", kZero, 7},
      {"1E-4999", kZero, 8},
      {"1E$1387", kZero, 8},  // 4999 in hex
      {"1E3000000000", kZero, 12},
      {"1E$100000000", kZero, 12},
      {"1E4933", kZero, 7},
      {"1.18973149535723177E4932", kZero, 25},  // just past the largest finite value
      {"1E4998", kZero, 7},
      {"10E4932", kZero, 8},
      {"-1E4933", kZero, 8},
      {"1E4933x", kZero, 7},
  };
  for (const RealCase& c : cases) {
    const RealParse result = ParseReal(c.text);
    EXPECT_EQ(result.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(result.errorPosition, c.errorPosition) << '"' << c.text << '"';
  }
}

TEST(ParseRealTest, UnderflowGivesATinyValueOrZero) {
  const RealParse tiny = ParseReal("1E-4950");
  EXPECT_EQ(tiny.errorPosition, 0);
  EXPECT_GT(tiny.value, kZero);
  EXPECT_LT(tiny.value, X87(0x0001, 0x8000000000000000));  // LDBL_MIN
  EXPECT_EQ(tiny.value, X87(0x0000, 0x0000000000000003));  // 1e-4950L

  const RealParse zero = ParseReal("1E-4998");
  EXPECT_EQ(zero.errorPosition, 0);
  EXPECT_EQ(zero.value, kZero);

  // Many fraction digits push the power below the exponent limit.
  const RealParse fine = ParseReal("0." + std::string(200, '0') + "1E-4700");
  EXPECT_EQ(fine.errorPosition, 0);
  EXPECT_EQ(fine.value, X87(0x0066, 0x962a4c45625e878f));  // 1e-4901L
}

TEST(ParseRealTest, BuildsTheMantissaDigitByDigitInExtendedPrecision) {
  // Twenty-five nines round at each step m * 10 + 9; the result is that
  // integer, not the nearest extended value to the decimal text.
  Extended m;
  for (int i = 0; i < 25; ++i) m = m * Extended(10) + Extended(9);
  EXPECT_EQ(ParseReal(std::string(25, '9')).value, m);
  EXPECT_EQ(m, X87(0x4052, 0x84595161401484a0));  // the same steps in long double
  // A long text of digits stays finite and exact where it can.
  EXPECT_EQ(ParseReal(std::string(250, '0') + "42").value, Extended(42));
}

TEST(FormatIntTest, RightAlignsWithoutCutting) {
  EXPECT_EQ(FormatInt(7, 5), "    7");
  EXPECT_EQ(FormatInt(-123456, 5), "-123456");
  EXPECT_EQ(FormatInt(12345, 5), "12345");
  EXPECT_EQ(FormatInt(INT32_MIN, 0), "-2147483648");
  EXPECT_EQ(FormatInt(0, 3), "  0");
}

struct QuotientCase {
  int32_t a;
  int32_t b;
  std::string text;
};

TEST(FormatFixedTest, QuotientsRoundHalfAwayFromZeroToTwoDecimals) {
  const std::vector<QuotientCase> cases = {
      {1, 8, "0.13"},
      {5, 8, "0.63"},
      {9, 200, "0.05"},
      {1, 40, "0.03"},
      {-1, 8, "-0.13"},
      {2, 3, "0.67"},
      {-1, 1000, "-0.00"},
      {0, 5, "0.00"},
      {1, 200, "0.01"},
      {1, 201, "0.00"},
      {1999, 200, "10.00"},
      {19999, 200, "100.00"},
      {2147483647, 1, "2147483647.00"},
      {INT32_MIN, 1, "-2147483648.00"},
  };
  for (const QuotientCase& c : cases) {
    const Extended x = Extended(c.a) / Extended(c.b);
    for (int width : {5, 8}) {
      const std::string padding(c.text.size() < static_cast<size_t>(width)
                                    ? static_cast<size_t>(width) - c.text.size()
                                    : 0,
                                ' ');
      EXPECT_EQ(FormatFixed(x, width, 2), padding + c.text)
          << c.a << '/' << c.b << " width " << width;
    }
  }
}

TEST(FormatFixedTest, RoundsToEighteenDigitsThenToTheDecimals) {
  // 0.125 - 2^-64 is 0.12499999999999999995 at 18 digits: the half-away
  // step then sees 0.125000000000000000 and rounds up.
  EXPECT_EQ(FormatFixed(Extended(0.125f) - Extended(std::ldexp(1.0f, -64)), 0, 2), "0.13");
  // An exact half at the 19th digit goes to the even 18th digit.
  EXPECT_EQ(FormatFixed(Extended(int64_t{1234567890123456785}), 0, 0), "1234567890123456780");
  EXPECT_EQ(FormatFixed(Extended(int64_t{1234567890123456775}), 0, 0), "1234567890123456780");
  // Nineteen nines carry into a new leading digit at 18 digits.
  EXPECT_EQ(FormatFixed(X87(0x403e, 0x8ac7230489e7ffff), 0, 0),  // 9999999999999999999.0L
            "10000000000000000000");
  // Digit places beyond the 18 significant digits are written as 0.
  const Extended third = Extended(1) / Extended(3);
  EXPECT_EQ(FormatFixed(third, 0, 18), "0.333333333333333333");
  EXPECT_EQ(FormatFixed(Extended(2) / Extended(3), 0, 18), "0.666666666666666667");
  EXPECT_EQ(FormatFixed(Extended(12345) + third, 0, 18), "12345.333333333333300000");
  EXPECT_EQ(FormatFixed(X87(0x4041, 0xad78ebc5ac620000), 0, 1),  // 1e20L
            "100000000000000000000.0");
  // Every significant digit beyond the last kept place.
  EXPECT_EQ(FormatFixed(X87(0x3ff7, 0x83126e978d4fdf3b), 0, 2), "0.00");   // 0.004L
  EXPECT_EQ(FormatFixed(X87(0x3ff7, 0xa3d70a3d70a3d70a), 0, 2), "0.01");   // 0.005L
  EXPECT_EQ(FormatFixed(X87(0x3ff3, 0xd1b71758e219652c), 0, 2), "0.00");   // 0.0004L
  EXPECT_EQ(FormatFixed(X87(0xbff3, 0xd1b71758e219652c), 0, 2), "-0.00");  // -0.0004L
  EXPECT_EQ(FormatFixed(Extended(0.5f), 0, 0), "1");
  EXPECT_EQ(FormatFixed(X87(0x3ffd, 0xcccccccccccccccd), 0, 0), "0");  // 0.4L
  EXPECT_EQ(FormatFixed(Extended(-2.5f), 0, 0), "-3");
  EXPECT_EQ(FormatFixed(X87(0x4002, 0x9f5c28f5c28f5c29), 0, 1), "10.0");  // 9.96L
  EXPECT_EQ(FormatFixed(kZero, 0, 0), "0");
  EXPECT_EQ(FormatFixed(kZero, 6, 3), " 0.000");
  // A decimals count above 18 is taken as 18.
  EXPECT_EQ(FormatFixed(Extended(0.5f), 0, 25), "0.500000000000000000");
}

TEST(FormatFixedTest, NonFiniteValuesGetAWord) {
  EXPECT_EQ(FormatFixed(Extended(INFINITY), 5, 2), "  INF");
  EXPECT_EQ(FormatFixed(Extended(-INFINITY), 0, 2), "-INF");
  EXPECT_EQ(FormatFixed(Extended(NAN), 0, 2), "NAN");
}

}  // namespace
}  // namespace support
