// The parts of Extended that are the same whichever way it computes, and the
// hardware's own way (x86 long double). The MPFR way is extended_mpfr.cc.
#include "support/extended.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace support {

std::ostream& operator<<(std::ostream& out, Extended x) {
  const X87Bits bits = x.Bits();
  char fields[32];
  std::snprintf(fields, sizeof fields, "%04x:%016llx", bits.signExponent,
                static_cast<unsigned long long>(bits.significand));
  out << fields << " (";
  if (x.IsNaN()) return out << "nan)";
  if (x.IsInfinite()) return out << (x.IsNegative() ? "-inf)" : "inf)");
  const DecimalDigits digits = SignificantDigits(x, 18);
  return out << (x.IsNegative() ? "-" : "") << digits.digits[0] << '.' << digits.digits.substr(1)
             << 'e' << digits.exponent << ')';
}

#if !SIFTER_EXTENDED_MPFR

// A long double in memory: the x87's ten bytes, little-endian, then padding.
static_assert(sizeof(long double) >= 10);

Extended Extended::FromBits(X87Bits bits) {
  unsigned char bytes[sizeof(long double)] = {};
  for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits.significand >> (8 * i));
  bytes[8] = static_cast<unsigned char>(bits.signExponent);
  bytes[9] = static_cast<unsigned char>(bits.signExponent >> 8);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return Extended(value);
}

X87Bits Extended::Bits() const {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value_, sizeof bytes);
  X87Bits bits = {0, 0};
  for (size_t i = 0; i < 8; ++i) bits.significand |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  bits.signExponent = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  return bits;
}

// strtold rounds the exact value of the text once, subnormals included.
Extended DecimalValue(const std::string& digits, int64_t power) {
  const std::string text = digits + "e" + std::to_string(power);
  return Extended(std::strtold(text.c_str(), nullptr));
}

// "%.0Lf" writes the exact digits of the binary value; a finite long double
// has at most 4,933 integer digits.
std::string IntegerDigits(Extended x) {
  char text[4'960];
  std::snprintf(text, sizeof text, "%.0Lf", x.value_);
  return text;
}

// glibc's printf converts the exact binary value and rounds it to nearest,
// ties to even, carrying into the exponent; zero gives zeros and "e+00".
DecimalDigits SignificantDigits(Extended x, int count) {
  std::string text(static_cast<size_t>(count) + 16, '\0');
  text.resize(static_cast<size_t>(
      std::snprintf(text.data(), text.size(), "%.*Le", count - 1, std::fabs(x.value_))));
  // "d.ddd...e+N": the digits around the point, then the exponent.
  DecimalDigits result = {"", 0};
  size_t at = 0;
  for (; at < text.size() && text[at] != 'e'; ++at) {
    if (text[at] >= '0' && text[at] <= '9') result.digits += text[at];
  }
  if (at < text.size()) result.exponent = static_cast<int>(std::strtol(&text[at + 1], nullptr, 10));
  return result;
}

#endif

}  // namespace support
