// The 80-bit extended real of the x87 FPU, with the x87's arithmetic on
// every machine: a sign, a 15-bit exponent and a 64-bit significand with an
// explicit integer bit; subnormals down to 2^-16445; every operation rounded
// once to nearest, ties to even, and overflowing to infinity.
//
// Where the compiler's long double is that format (x86) an Extended is the
// long double itself. Elsewhere (aarch64's long double has a 113-bit
// significand, which rounds option values and ratios differently) MPFR
// computes each operation at 64 bits in the x87's exponent range
// (SIFTER_EXTENDED_MPFR, chosen by the build). Both give the same bits for
// every result but a NaN, which is only ever "a NaN": its sign and payload
// are not kept alike. (Of encodings that the x87 never makes, such as a
// pseudo-denormal, the operations take the x87's reading; the decimal texts
// are only promised for the values it makes.)
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <string>

#if !SIFTER_EXTENDED_MPFR
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "long double is not the x87 extended format here: configure with "
              "-DSIFTER_EXTENDED=mpfr");
#endif

namespace support {

// The ten bytes of the x87 format as its two fields.
struct X87Bits {
  uint16_t signExponent;  // bit 15 the sign, bits 0-14 the exponent biased by 16383
  uint64_t significand;   // bit 63 the integer bit
  bool operator==(const X87Bits&) const = default;
};

// Decimal digits of a number, d1 standing at the place 10^exponent.
struct DecimalDigits {
  std::string digits;
  int exponent;
};

class Extended {
 public:
  Extended() = default;  // +0
  explicit Extended(int32_t integer);
  explicit Extended(int64_t integer);  // exact: every int64_t fits the significand
  explicit Extended(float value);      // exact
  static Extended FromBits(X87Bits bits);
  X87Bits Bits() const;

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  Extended operator-() const;  // flips the sign bit only

  // IEEE comparisons: a NaN is unordered, so only != holds for it.
  friend bool operator==(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator<=(Extended a, Extended b);
  friend bool operator!=(Extended a, Extended b) { return !(a == b); }
  friend bool operator>(Extended a, Extended b) { return b < a; }
  friend bool operator>=(Extended a, Extended b) { return b <= a; }

  bool IsNaN() const;
  bool IsInfinite() const;
  bool IsFinite() const { return !IsNaN() && !IsInfinite(); }
  bool IsNegative() const;  // the sign bit, so also for -0
  Extended Abs() const;

  // The nearest 32-bit float, ties to even, subnormal floats included; a
  // magnitude of 2^128 - 2^103 or more gives infinity (the x87's FST).
  float ToFloat() const;

 private:
  friend Extended DecimalValue(const std::string& digits, int64_t power);
  friend std::string IntegerDigits(Extended x);
  friend DecimalDigits SignificantDigits(Extended x, int count);

#if SIFTER_EXTENDED_MPFR
  X87Bits bits_ = {0, 0};
#else
  explicit Extended(long double value) : value_(value) {}
  long double value_ = 0;
#endif
};

// digits * 10^power rounded once to nearest, ties to even (so a result
// below the normal range is the nearest subnormal); infinite when it
// overflows. digits: one or more of 0-9, with no sign, point or exponent.
Extended DecimalValue(const std::string& digits, int64_t power);

// The exact decimal digits of a finite integer-valued x, with "-" in front
// when it is negative ("0" for zero).
std::string IntegerDigits(Extended x);

// |x| of a finite x rounded to count (2 or more) significant decimal digits,
// to nearest, ties to even. A
// carry out of the last digit moves into the exponent (9.99... becomes
// 1.00... times ten); zero gives count zeros and exponent 0.
DecimalDigits SignificantDigits(Extended x, int count);

// "3fff:8000000000000000 (1.00000000000000000e+00)": the fields in hex and
// the value to 18 digits, for test messages.
std::ostream& operator<<(std::ostream& out, Extended x);

#if !SIFTER_EXTENDED_MPFR
// The x87 arithmetic is the hardware's: a long double wrapped.
inline Extended::Extended(int32_t integer) : value_(integer) {}
inline Extended::Extended(int64_t integer) : value_(static_cast<long double>(integer)) {}
inline Extended::Extended(float value) : value_(value) {}
inline Extended operator+(Extended a, Extended b) { return Extended(a.value_ + b.value_); }
inline Extended operator-(Extended a, Extended b) { return Extended(a.value_ - b.value_); }
inline Extended operator*(Extended a, Extended b) { return Extended(a.value_ * b.value_); }
inline Extended operator/(Extended a, Extended b) { return Extended(a.value_ / b.value_); }
inline Extended Extended::operator-() const { return Extended(-value_); }
inline bool operator==(Extended a, Extended b) { return a.value_ == b.value_; }
inline bool operator<(Extended a, Extended b) { return a.value_ < b.value_; }
inline bool operator<=(Extended a, Extended b) { return a.value_ <= b.value_; }
inline bool Extended::IsNaN() const { return std::isnan(value_); }
inline bool Extended::IsInfinite() const { return std::isinf(value_); }
inline bool Extended::IsNegative() const { return std::signbit(value_); }
inline Extended Extended::Abs() const { return Extended(std::fabs(value_)); }
inline float Extended::ToFloat() const { return static_cast<float>(value_); }
#endif

}  // namespace support
