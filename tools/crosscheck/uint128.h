// An unsigned 128-bit integer with wrap-around arithmetic, for the exact
// expansions behind the value texts. The compilers' unsigned __int128 exists
// on 64-bit machines only; this one gives every build (armhf's too) the same
// texts from the same seed.
#pragma once

#include <compare>
#include <cstdint>

namespace crosscheck {

class Uint128 {
 public:
  // Implicit, as an integer converts.
  constexpr Uint128(uint64_t low = 0) : high_(0), low_(low) {}

  constexpr uint64_t Low() const { return low_; }

  friend constexpr Uint128 operator+(Uint128 a, Uint128 b) {
    Uint128 sum(a.low_ + b.low_);
    sum.high_ = a.high_ + b.high_ + (sum.low_ < a.low_ ? 1 : 0);
    return sum;
  }
  friend constexpr Uint128 operator-(Uint128 a, Uint128 b) {
    Uint128 difference(a.low_ - b.low_);
    difference.high_ = a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0);
    return difference;
  }
  friend constexpr Uint128 operator*(Uint128 a, Uint128 b) {
    Uint128 product = Product(a.low_, b.low_);
    product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
    return product;
  }
  friend constexpr Uint128 operator/(Uint128 a, Uint128 b) {
    Uint128 remainder;
    return DivMod(a, b, remainder);
  }
  friend constexpr Uint128 operator%(Uint128 a, Uint128 b) {
    Uint128 remainder;
    DivMod(a, b, remainder);
    return remainder;
  }
  friend constexpr Uint128 operator|(Uint128 a, Uint128 b) {
    Uint128 result(a.low_ | b.low_);
    result.high_ = a.high_ | b.high_;
    return result;
  }
  // Shifts by 0 to 127 bits.
  friend constexpr Uint128 operator<<(Uint128 a, int bits) {
    if (bits == 0) return a;
    Uint128 result;
    if (bits >= 64) {
      result.high_ = a.low_ << (bits - 64);
    } else {
      result.high_ = (a.high_ << bits) | (a.low_ >> (64 - bits));
      result.low_ = a.low_ << bits;
    }
    return result;
  }
  constexpr Uint128& operator*=(Uint128 b) { return *this = *this * b; }
  constexpr Uint128& operator/=(Uint128 b) { return *this = *this / b; }

  // The high half compares first.
  constexpr bool operator==(const Uint128&) const = default;
  constexpr std::strong_ordering operator<=>(const Uint128&) const = default;

 private:
  // The whole 128-bit product of two 64-bit numbers, from 32-bit halves.
  static constexpr Uint128 Product(uint64_t a, uint64_t b) {
    constexpr uint64_t kHalf = 0xFFFF'FFFF;
    const uint64_t low = (a & kHalf) * (b & kHalf);
    const uint64_t cross1 = (a & kHalf) * (b >> 32);
    const uint64_t cross2 = (a >> 32) * (b & kHalf);
    const uint64_t middle = (low >> 32) + (cross1 & kHalf) + (cross2 & kHalf);
    Uint128 product((middle << 32) | (low & kHalf));
    product.high_ = (a >> 32) * (b >> 32) + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32);
    return product;
  }

  // Long division: by 32-bit digits when the divisor has 32 bits (the
  // expansions' base 10^9), else bit by bit. The divisor must not be 0.
  static constexpr Uint128 DivMod(Uint128 n, Uint128 d, Uint128& remainder) {
    if (n.high_ == 0 && d.high_ == 0) {
      remainder = n.low_ % d.low_;
      return n.low_ / d.low_;
    }
    Uint128 quotient;
    if (d.high_ == 0 && d.low_ <= 0xFFFF'FFFF) {
      const uint64_t digits[] = {n.high_ >> 32, n.high_ & 0xFFFF'FFFF, n.low_ >> 32,
                                 n.low_ & 0xFFFF'FFFF};
      uint64_t rest = 0;
      for (uint64_t digit : digits) {
        const uint64_t part = (rest << 32) | digit;
        quotient = (quotient << 32) | (part / d.low_);
        rest = part % d.low_;
      }
      remainder = rest;
      return quotient;
    }
    remainder = 0;
    for (int bit = 127; bit >= 0; --bit) {
      const uint64_t next = bit >= 64 ? (n.high_ >> (bit - 64)) & 1 : (n.low_ >> bit) & 1;
      remainder = (remainder << 1) | next;
      quotient = quotient << 1;
      if (remainder >= d) {
        remainder = remainder - d;
        quotient = quotient | 1;
      }
    }
    return quotient;
  }

  uint64_t high_;
  uint64_t low_;
};

}  // namespace crosscheck
