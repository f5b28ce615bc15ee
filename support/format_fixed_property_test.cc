// FormatFixed on report ratios: for every quotient a / b of a signed 32-bit a
// by a positive 32-bit b, formed in extended precision, the text with 2
// decimals must equal the exact quotient rounded half away from zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/numbers.h"

namespace support {
namespace {

// The exact quotient rounded half away from zero to 2 decimals, by integer
// arithmetic, right-aligned in width columns.
std::string ExactText(int32_t a, int32_t b, int width) {
  const int64_t hundredths = (a < 0 ? -static_cast<int64_t>(a) : a) * 100;
  int64_t rounded = hundredths / b;
  if (2 * (hundredths % b) >= b) ++rounded;
  std::string fraction = std::to_string(static_cast<int64_t>(rounded % 100));
  if (fraction.size() < 2) fraction.insert(0, "0");
  std::string text =
      (a < 0 ? "-" : "") + std::to_string(static_cast<int64_t>(rounded / 100)) + "." + fraction;
  if (text.size() < static_cast<size_t>(width)) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string QuotientText(int32_t a, int32_t b, int width) {
  return FormatFixed(Extended(a) / Extended(b), width, 2);
}

// Pairs of a kind that random sampling alone rarely reaches: exact halves at
// the second decimal, carries into a new digit, and the ends of the range.
TEST(FormatFixedPropertyTest, EdgeQuotientsMatchExactRounding) {
  const std::vector<std::pair<int32_t, int32_t>> pairs = {{1, 8},
                                                          {5, 8},
                                                          {-1, 8},
                                                          {9, 200},
                                                          {1, 40},
                                                          {-1, 40},
                                                          {1, 200},
                                                          {-1, 200},
                                                          {1, 201},
                                                          {-1, 201},
                                                          {-1, 1000},
                                                          {0, 5},
                                                          {0, INT32_MAX},
                                                          {2, 3},
                                                          {1999, 200},
                                                          {-1999, 200},
                                                          {19999, 200},
                                                          {199999, 200},
                                                          {INT32_MIN, 1},
                                                          {INT32_MAX, 1},
                                                          {INT32_MIN, 2},
                                                          {INT32_MAX, 2},
                                                          {INT32_MIN, 200},
                                                          {INT32_MAX, 200},
                                                          {INT32_MAX, 8},
                                                          {INT32_MIN, INT32_MAX},
                                                          {INT32_MAX, INT32_MAX},
                                                          {1, INT32_MAX},
                                                          {-1, INT32_MAX},
                                                          {INT32_MAX / 2, INT32_MAX},
                                                          {INT32_MAX, INT32_MAX - 1},
                                                          {INT32_MIN + 1, INT32_MAX},
                                                          {1073741823, 2147483646},
                                                          {21474835, 2147483600}};
  for (const auto& [a, b] : pairs) {
    for (int width : {5, 8}) {
      EXPECT_EQ(QuotientText(a, b, width), ExactText(a, b, width)) << a << " / " << b;
    }
  }
}

int64_t Iterations() {
  const char* text = std::getenv("SIFTER_PROPERTY_ITERATIONS");
  if (text == nullptr || *text == '\0') return 4'000'000;
  return std::strtoll(text, nullptr, 10);
}

// Random pairs from three families: any a and b; any a with a small b (many
// near-halves); and b a divisor-rich number so that exact halves occur.
TEST(FormatFixedPropertyTest, RandomQuotientsMatchExactRounding) {
  std::mt19937_64 random(0x5EED'F1CED);
  std::uniform_int_distribution<int32_t> anyA(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> anyB(1, INT32_MAX);
  std::uniform_int_distribution<int32_t> smallB(1, 5'000);
  const std::vector<int32_t> halvingB = {2,         8,         40,          200,          400,
                                         1'000,     1'600,     8'000,       40'000,       200'000,
                                         1'000'000, 8'000'000, 200'000'000, 2'000'000'000};
  std::uniform_int_distribution<size_t> pickB(0, halvingB.size() - 1);
  const int64_t iterations = Iterations();
  int64_t failures = 0;
  for (int64_t i = 0; i < iterations && failures < 10; ++i) {
    const int32_t a = anyA(random);
    int32_t b = 0;
    switch (i % 3) {
      case 0:
        b = anyB(random);
        break;
      case 1:
        b = smallB(random);
        break;
      default:
        b = halvingB[pickB(random)];
        break;
    }
    const int width = i % 2 == 0 ? 5 : 8;
    const std::string got = QuotientText(a, b, width);
    const std::string want = ExactText(a, b, width);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << a << " / " << b << ": got \"" << got << "\", want \"" << want << '"';
    }
  }
}

}  // namespace
}  // namespace support
