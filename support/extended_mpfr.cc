// Extended computed by MPFR exactly as the x87 computes it, for machines
// whose long double is another format. A value is kept as its x87 bits. An
// operation turns its operands into 64-bit MPFR numbers, computes with
// rounding to nearest in the x87's exponent range, rounds a result below the
// normal range again to the bits that its subnormal keeps (mpfr_subnormalize
// knows which way the first rounding went, so no result is rounded twice),
// and packs the result into x87 bits.
#if SIFTER_EXTENDED_MPFR

#include <gmp.h>
#include <mpfr.h>

#include <bit>
#include <cstring>

#include "support/extended.h"

namespace support {

namespace {

constexpr mpfr_prec_t kPrecision = 64;
// MPFR writes a number as 0.1xxx times 2^e, the x87 as 1.xxx times 2^(e-1):
// the smallest subnormal, 2^-16445, has e = -16444 and the largest finite
// number, (2 - 2^-63) * 2^16383, has e = 16384.
constexpr mpfr_exp_t kMinExponent = -16444;
constexpr mpfr_exp_t kMaxExponent = 16384;
constexpr int kBias = 16383;
constexpr uint16_t kSignBit = 0x8000;
constexpr uint16_t kExponentBits = 0x7FFF;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
// What the x87 gives for an invalid operation such as 0 / 0: the "real
// indefinite" NaN.
constexpr X87Bits kIndefinite = {0xFFFF, 0xC000'0000'0000'0000};

static_assert(GMP_NAIL_BITS == 0 && (GMP_NUMB_BITS == 64 || GMP_NUMB_BITS == 32));
constexpr int kLimbs = 64 / GMP_NUMB_BITS;

// MPFR's exponent range is state of the thread; it is set before every
// operation so that nothing else can have changed it in between.
void UseX87Range() {
  mpfr_set_emin(kMinExponent);
  mpfr_set_emax(kMaxExponent);
}

// An x87 value that no operation accepts as a number: the exponent field
// all ones with anything but the bare integer bit, or an unnormal (an
// exponent with the integer bit clear).
bool IsInvalidOperand(X87Bits bits) {
  const int exponent = bits.signExponent & kExponentBits;
  if (exponent == kExponentBits) return bits.significand != kIntegerBit;
  return exponent != 0 && (bits.significand & kIntegerBit) == 0;
}

// A 64-bit MPFR number whose significand lives in the object, not on the heap.
class Number {
 public:
  Number() {
    mpfr_custom_init(limbs_, kPrecision);
    mpfr_custom_init_set(value_, MPFR_ZERO_KIND, 0, kPrecision, limbs_);
  }
  explicit Number(X87Bits bits) : Number() { Set(bits); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;

  mpfr_ptr get() { return value_; }

  X87Bits Bits() const {
    if (mpfr_nan_p(value_)) return kIndefinite;
    const uint16_t sign = mpfr_signbit(value_) ? kSignBit : 0;
    if (mpfr_inf_p(value_)) return {static_cast<uint16_t>(sign | kExponentBits), kIntegerBit};
    if (mpfr_zero_p(value_)) return {sign, 0};
    uint64_t top = 0;
    for (int i = kLimbs - 1; i >= 0; --i) top = (top << (GMP_NUMB_BITS % 64)) | limbs_[i];
    const int64_t exponent = mpfr_get_exp(value_) - 1 + kBias;
    // A subnormal has been rounded to the bits it keeps: the shift drops zeros.
    if (exponent < 1) return {sign, top >> (1 - exponent)};
    return {static_cast<uint16_t>(sign | exponent), top};
  }

 private:
  void Set(X87Bits bits) {
    const int sign = (bits.signExponent & kSignBit) != 0 ? -1 : 1;
    const int exponent = bits.signExponent & kExponentBits;
    if (IsInvalidOperand(bits)) {
      mpfr_custom_init_set(value_, MPFR_NAN_KIND, 0, kPrecision, limbs_);
    } else if (exponent == kExponentBits) {
      mpfr_custom_init_set(value_, sign * MPFR_INF_KIND, 0, kPrecision, limbs_);
    } else if (bits.significand == 0) {
      mpfr_custom_init_set(value_, sign * MPFR_ZERO_KIND, 0, kPrecision, limbs_);
    } else {
      // significand * 2^(exponent - 16383 - 63), a subnormal's exponent
      // counting as 1; MPFR's significand starts with its top bit set.
      const int shift = std::countl_zero(bits.significand);
      const uint64_t normalized = bits.significand << shift;
      for (int i = 0; i < kLimbs; ++i) {
        limbs_[i] = static_cast<mp_limb_t>(normalized >> (i * (GMP_NUMB_BITS % 64)));
      }
      const mpfr_exp_t mpfrExponent = (exponent == 0 ? 1 : exponent) - kBias + 1 - shift;
      mpfr_custom_init_set(value_, sign * MPFR_REGULAR_KIND, mpfrExponent, kPrecision, limbs_);
    }
  }

  mp_limb_t limbs_[kLimbs];
  mpfr_t value_;
};

// The result of one MPFR operation (given the result's number, it returns
// MPFR's ternary value) as the x87 would have rounded it.
template <typename Operation>
Extended Rounded(Operation operation) {
  UseX87Range();
  Number result;
  int ternary = operation(result.get());
  ternary = mpfr_check_range(result.get(), ternary, MPFR_RNDN);
  mpfr_subnormalize(result.get(), ternary, MPFR_RNDN);
  return Extended::FromBits(result.Bits());
}

template <typename Operation>
Extended Arithmetic(Extended a, Extended b, Operation operation) {
  Number x(a.Bits());
  Number y(b.Bits());
  return Rounded([&](mpfr_ptr r) { return operation(r, x.get(), y.get(), MPFR_RNDN); });
}

}  // namespace

Extended::Extended(int32_t integer) : Extended(static_cast<int64_t>(integer)) {}

Extended::Extended(int64_t integer) {
  if (integer == 0) return;
  const uint16_t sign = integer < 0 ? kSignBit : 0;
  const uint64_t magnitude =
      integer < 0 ? uint64_t{0} - static_cast<uint64_t>(integer) : static_cast<uint64_t>(integer);
  const int shift = std::countl_zero(magnitude);
  bits_ = {static_cast<uint16_t>(sign | (kBias + 63 - shift)), magnitude << shift};
}

// Widening a float never rounds: its bits move into place.
Extended::Extended(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint16_t sign = (bits >> 31) != 0 ? kSignBit : 0;
  const int exponent = static_cast<int>((bits >> 23) & 0xFF);
  const uint64_t fraction = bits & 0x7F'FFFF;
  if (exponent == 0xFF) {
    // Infinity, or a NaN made quiet with its payload, as FLD does.
    const uint64_t nan = fraction == 0 ? 0 : (uint64_t{1} << 62) | (fraction << 40);
    bits_ = {static_cast<uint16_t>(sign | kExponentBits), kIntegerBit | nan};
  } else if (exponent == 0 && fraction == 0) {
    bits_ = {sign, 0};
  } else if (exponent == 0) {
    // fraction * 2^-149: its top bit sits at 2^(63 - shift - 149).
    const int shift = std::countl_zero(fraction);
    bits_ = {static_cast<uint16_t>(sign | (kBias + 63 - shift - 149)), fraction << shift};
  } else {
    bits_ = {static_cast<uint16_t>(sign | (exponent - 127 + kBias)),
             kIntegerBit | (fraction << 40)};
  }
}

Extended Extended::FromBits(X87Bits bits) {
  Extended x;
  x.bits_ = bits;
  return x;
}

X87Bits Extended::Bits() const { return bits_; }

Extended operator+(Extended a, Extended b) { return Arithmetic(a, b, mpfr_add); }
Extended operator-(Extended a, Extended b) { return Arithmetic(a, b, mpfr_sub); }
Extended operator*(Extended a, Extended b) { return Arithmetic(a, b, mpfr_mul); }
Extended operator/(Extended a, Extended b) { return Arithmetic(a, b, mpfr_div); }

Extended Extended::operator-() const {
  Extended x = *this;
  x.bits_.signExponent ^= kSignBit;
  return x;
}

bool operator==(Extended a, Extended b) {
  Number x(a.Bits());
  Number y(b.Bits());
  return mpfr_equal_p(x.get(), y.get()) != 0;
}

bool operator<(Extended a, Extended b) {
  Number x(a.Bits());
  Number y(b.Bits());
  return mpfr_less_p(x.get(), y.get()) != 0;
}

bool operator<=(Extended a, Extended b) {
  Number x(a.Bits());
  Number y(b.Bits());
  return mpfr_lessequal_p(x.get(), y.get()) != 0;
}

bool Extended::IsNaN() const { return IsInvalidOperand(bits_); }

bool Extended::IsInfinite() const {
  return (bits_.signExponent & kExponentBits) == kExponentBits && bits_.significand == kIntegerBit;
}

bool Extended::IsNegative() const { return (bits_.signExponent & kSignBit) != 0; }

Extended Extended::Abs() const {
  Extended x = *this;
  x.bits_.signExponent &= static_cast<uint16_t>(~kSignBit);
  return x;
}

// mpfr_get_flt rounds once to the float's precision at the value's
// exponent, so a float subnormal is rounded once too.
float Extended::ToFloat() const {
  UseX87Range();
  Number x(bits_);
  return mpfr_get_flt(x.get(), MPFR_RNDN);
}

Extended DecimalValue(const std::string& digits, int64_t power) {
  const std::string text = digits + "e" + std::to_string(power);
  return Rounded([&](mpfr_ptr r) { return mpfr_strtofr(r, text.c_str(), nullptr, 10, MPFR_RNDN); });
}

std::string IntegerDigits(Extended x) {
  UseX87Range();
  Number value(x.bits_);
  char* text = nullptr;
  if (mpfr_asprintf(&text, "%.0Rf", value.get()) < 0) return "";
  std::string digits(text);
  mpfr_free_str(text);
  return digits;
}

DecimalDigits SignificantDigits(Extended x, int count) {
  UseX87Range();
  Number magnitude(x.Abs().bits_);
  if (mpfr_zero_p(magnitude.get())) return {std::string(static_cast<size_t>(count), '0'), 0};
  // mpfr_get_str writes 0.d1d2... times 10^exponent, and wants room for a
  // sign and the terminator.
  std::string digits(static_cast<size_t>(count) + 2, '\0');
  mpfr_exp_t exponent = 0;
  mpfr_get_str(digits.data(), &exponent, 10, static_cast<size_t>(count), magnitude.get(),
               MPFR_RNDN);
  digits.resize(static_cast<size_t>(count));
  return {digits, static_cast<int>(exponent - 1)};
}

}  // namespace support

#endif
