// sifter-x87-golden: writes the golden vectors of Sifter's extended-precision
// numbers, computed by this build's Extended. Built only where that is the
// x87's own long double (x86), so the table records what the FPU does:
//
//   build/tools/crosscheck/sifter-x87-golden > support/testdata/x87_golden.tsv
//
// The lines are described in rows.h; the same seed always gives the same file.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "support/extended.h"
#include "tools/crosscheck/rows.h"
#include "tools/crosscheck/value_texts.h"

#if SIFTER_EXTENDED_MPFR
#error "golden vectors come from the x87 itself, not from the emulation"
#endif

namespace {

using support::Extended;
using support::X87Bits;

constexpr uint64_t kSeed = 14;
constexpr int kRandomTexts = 25'000;
constexpr int kQuotients = 8'000;
constexpr int kOperations = 8'000;
constexpr int kTrapProducts = 1'500;
constexpr int kFloats = 3'000;

float FloatFromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

// A random float anywhere from the subnormals to FLT_MAX, either sign.
float RandomFloat(std::mt19937_64& random) {
  const uint32_t sign = (random() & 1) << 31;
  const uint32_t exponent = static_cast<uint32_t>(random() % 255);  // not inf or NaN
  return FloatFromBits(sign | (exponent << 23) | static_cast<uint32_t>(random() & 0x7fffff));
}

void WriteQuotients(std::mt19937_64& random) {
  static const int32_t kHalvingB[] = {2,         8,         40,          200,          400,
                                      1'000,     1'600,     8'000,       40'000,       200'000,
                                      1'000'000, 8'000'000, 200'000'000, 2'000'000'000};
  static const float kLimits[] = {
      -1.0f, 0.0f, 0.7f, 0.3f, 0.05f, 1.0f, FLT_MAX, -FLT_MAX, std::ldexp(1.0f, -149)};
  for (int i = 0; i < kQuotients; ++i) {
    int32_t a = static_cast<int32_t>(random());
    int32_t b = 1;
    switch (i % 4) {
      case 0:
        b = static_cast<int32_t>(1 + random() % INT32_MAX);
        break;
      case 1:
        a = static_cast<int32_t>(random() % 20'001) - 10'000;
        b = static_cast<int32_t>(1 + random() % 5'000);
        break;
      case 2:
        b = kHalvingB[random() % std::size(kHalvingB)];
        break;
      default: {
        // (2n + 1) / 200 exactly: a half at the second decimal.
        const int32_t t = static_cast<int32_t>(1 + random() % 1'000);
        const int32_t n = static_cast<int32_t>(random() % 2'000'000) - 1'000'000;
        b = 200 * t;
        a = (2 * n + 1) * t;
        break;
      }
    }
    const Extended quotient = Extended(a) / Extended(b);
    const float nearest = quotient.ToFloat();
    float limit = nearest;
    switch (random() % 5) {
      case 0:
        limit = std::nextafter(nearest, INFINITY);
        break;
      case 1:
        limit = std::nextafter(nearest, -INFINITY);
        break;
      case 2:
        limit = kLimits[random() % std::size(kLimits)];
        break;
      case 3:
        limit = RandomFloat(random);
        break;
      default:
        break;
    }
    std::cout << crosscheck::QuotientLine(a, b, limit) << '\n';
  }
}

// Operands from every region that rounds differently.
Extended RandomOperand(std::mt19937_64& random) {
  const uint16_t sign = (random() & 1) != 0 ? 0x8000 : 0;
  uint64_t significand = random();
  if (random() % 8 == 0) significand &= 0xff000000000000ffu;  // exact ties are common
  int exponent = 0;
  switch (random() % 10) {
    case 0:
      return Extended::FromBits({sign, significand >> (random() % 64)});  // subnormal
    case 1:
      exponent = 1 + static_cast<int>(random() % 80);
      break;
    case 2:
      exponent = 0x7ffe - static_cast<int>(random() % 80);
      break;
    case 3:
      return Extended::FromBits(
          random() % 2 == 0 ? X87Bits{sign, 0}
                            : X87Bits{static_cast<uint16_t>(sign | 0x7fff), 0x8000000000000000});
    default:
      exponent = 0x3fff - 200 + static_cast<int>(random() % 400);
      break;
  }
  return Extended::FromBits(
      {static_cast<uint16_t>(sign | exponent), significand | 0x8000000000000000});
}

void WriteOperations(std::mt19937_64& random) {
  static const char* const kNames[] = {"+", "-", "*", "/", "<", "<=", "=="};
  for (int i = 0; i < kOperations; ++i) {
    const Extended a = RandomOperand(random);
    Extended b = RandomOperand(random);
    if (i % 4 == 0) {
      const X87Bits bits = a.Bits();
      b = Extended::FromBits({bits.signExponent, bits.significand ^ (random() & 0xff)});
    }
    std::cout << crosscheck::OperationLine(kNames[random() % 7], a, b) << '\n';
  }
}

// Products of two significands whose exact value lies within half a 64-bit
// step of a subnormal's halfway point: rounded to 64 bits first, they would
// be ties. The product A * B (128 bits, top bit 127) is cut at bit q, which
// the exponents put at the place of the smallest subnormal.
void WriteTrapProducts(std::mt19937_64& random) {
  using u128 = unsigned __int128;
  int written = 0;
  while (written < kTrapProducts) {
    const uint64_t a = random() | (uint64_t{1} << 63);
    const int q = 65 + static_cast<int>(random() % 62);
    const u128 high = (u128{1} << (127 - q)) | (random() & ((u128{1} << (127 - q)) - 1));
    const u128 centre = (high << q) | (u128{1} << (q - 1));
    const bool above = random() % 2 == 0;
    u128 b = centre / a + (above ? 1 : 0);
    if (b < (u128{1} << 63) || b >= (u128{1} << 64)) continue;
    const u128 product = a * b;
    const u128 distance = above ? product - centre : centre - product;
    if (distance == 0 || distance > (u128{1} << 63)) continue;
    const Extended x = Extended::FromBits({0x0001, a});
    const Extended y =
        Extended::FromBits({static_cast<uint16_t>(16446 - q), static_cast<uint64_t>(b)});
    std::cout << crosscheck::OperationLine("*", x, y) << '\n';
    ++written;
  }
}

// Values at, just beside and between float midpoints, and anywhere.
void WriteFloats(std::mt19937_64& random) {
  for (int i = 0; i < kFloats; ++i) {
    Extended value;
    if (i % 3 == 2) {
      value = RandomOperand(random);
      if (value.IsNaN()) continue;
    } else {
      const float f = std::fabs(RandomFloat(random));
      const float next = std::nextafter(f, INFINITY);
      const Extended midpoint = (Extended(f) + Extended(next)) / Extended(2);
      X87Bits bits = midpoint.Bits();
      bits.significand += static_cast<uint64_t>(static_cast<int64_t>(random() % 5) - 2);
      value = Extended::FromBits(bits);
      if (random() % 2 == 0) value = -value;
    }
    std::cout << crosscheck::FloatLine(value) << '\n';
  }
}

}  // namespace

int main() {
  std::cout << "# Golden vectors of Sifter's extended-precision numbers, made on x86-64 from\n"
               "# the x87's own long double by sifter-x87-golden (tools/crosscheck). Every\n"
               "# build must give the same.\n";
  crosscheck::WriteHeader(std::cout);
  for (const std::string& text : crosscheck::ValueTexts::EdgeTexts()) {
    std::cout << crosscheck::ParseLine(text) << '\n';
  }
  crosscheck::ValueTexts texts(kSeed);
  for (int i = 0; i < kRandomTexts; ++i) std::cout << crosscheck::ParseLine(texts.Next()) << '\n';
  std::mt19937_64 random(kSeed);
  WriteQuotients(random);
  WriteOperations(random);
  WriteTrapProducts(random);
  WriteFloats(random);
  std::cout << "# end\n";
  return std::cout.good() ? 0 : 1;
}
