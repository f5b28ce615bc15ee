#include "support/numbers.h"

#include <cfloat>
#include <cmath>

#include "support/text.h"

namespace support {

namespace {

// A reader's place in the text: the 0-based index of the next character.
struct Cursor {
  const std::string& text;
  size_t at = 0;

  bool AtEnd() const { return at >= text.size(); }
  char Peek() const { return text[at]; }
  // The 1-based position of the next character (length + 1 at the end).
  uint16_t Position() const {
    size_t position = at + 1;
    return position > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(position);
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The outcome of reading one integer: its value, or where it was rejected.
struct IntRead {
  int32_t value = 0;
  uint16_t errorPosition = 0;
};

IntRead Rejected(uint16_t position) { return {0, position}; }

// Hex digits after the "$", as long as they come. A digit that would push a
// 1 bit out of the 32-bit value is rejected; the bits are read as signed.
IntRead ReadHex(Cursor& cursor, bool negative) {
  uint32_t bits = 0;
  while (!cursor.AtEnd() && HexDigit(cursor.Peek()) >= 0) {
    if ((bits & 0xF0000000u) != 0) return Rejected(cursor.Position());
    bits = (bits << 4) | static_cast<uint32_t>(HexDigit(cursor.Peek()));
    ++cursor.at;
  }
  if (negative) bits = 0u - bits;
  return {static_cast<int32_t>(bits), 0};
}

// Decimal digits as long as they come. A value of 2^28 or more before a
// further digit stops at that digit; the magnitude must fit the signed range.
IntRead ReadDecimal(Cursor& cursor, bool negative) {
  constexpr uint32_t kDigitLimit = 268'435'456;
  const size_t start = cursor.at;
  uint32_t magnitude = 0;
  while (!cursor.AtEnd() && IsDigit(cursor.Peek())) {
    if (magnitude >= kDigitLimit) return Rejected(cursor.Position());
    magnitude = magnitude * 10 + static_cast<uint32_t>(cursor.Peek() - '0');
    ++cursor.at;
  }
  if (cursor.at == start) return Rejected(cursor.Position());
  const uint32_t limit = negative ? 2'147'483'648u : 2'147'483'647u;
  if (magnitude > limit) return Rejected(cursor.Position());
  if (negative) magnitude = 0u - magnitude;
  return {static_cast<int32_t>(magnitude), 0};
}

// An optional sign, then "$" and hex digits or decimal digits. Reading stops
// after the digits; the caller decides what a character left over means.
IntRead ReadSignedInt(Cursor& cursor) {
  if (cursor.AtEnd()) return Rejected(cursor.Position());
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    ++cursor.at;
    if (cursor.AtEnd()) return Rejected(cursor.Position());
  }
  if (cursor.Peek() == '$') {
    ++cursor.at;
    if (cursor.AtEnd()) return Rejected(cursor.Position());
    if (HexDigit(cursor.Peek()) < 0) return Rejected(cursor.Position());
    return ReadHex(cursor, negative);
  }
  return ReadDecimal(cursor, negative);
}

void SkipSpaces(Cursor& cursor) {
  while (!cursor.AtEnd() && cursor.Peek() == ' ') ++cursor.at;
}

// The mantissa digits, before and after an optional point, as one integer
// built digit by digit in extended precision; fraction counts the digits
// after the point. False when neither a digit nor the point was read.
bool ReadMantissa(Cursor& cursor, Extended& m, int64_t& fraction) {
  const Extended ten(10);
  const size_t start = cursor.at;
  m = Extended();
  fraction = 0;
  while (!cursor.AtEnd() && IsDigit(cursor.Peek())) {
    m = m * ten + Extended(cursor.Peek() - '0');
    ++cursor.at;
  }
  if (!cursor.AtEnd() && cursor.Peek() == '.') {
    ++cursor.at;
    while (!cursor.AtEnd() && IsDigit(cursor.Peek())) {
      m = m * ten + Extended(cursor.Peek() - '0');
      ++fraction;
      ++cursor.at;
    }
  }
  return cursor.at > start;
}

// m * 10^power, rounded once to nearest in extended precision; an infinite
// result means overflow. m is integer-valued, so its exact digits with the
// power are rounded correctly in one step: for |power| <= 27, where
// 10^|power| is exact in 64 bits, this is the same as one multiplication or
// division by it, and for larger powers no intermediate power of ten can
// overflow or lose precision (so 1E-4950 still comes out as the nearest tiny
// value).
Extended ScaleByPowerOfTen(Extended m, int64_t power) {
  if (m == Extended()) return Extended();
  return DecimalValue(IntegerDigits(m), power);
}

std::string PadLeft(std::string text, int width) {
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  }
  return text;
}

// The digits of magnitude * 10^decimals rounded half away from zero to an
// integer, judged on the 18 significant digits only (leading zeros possible).
std::string ScaledDigits(const DecimalDigits& significant, int decimals) {
  const std::string& digits = significant.digits;
  const int kept = significant.exponent + 1 + decimals;
  if (kept <= 0) return kept == 0 && digits[0] >= '5' ? "1" : "0";
  if (kept >= static_cast<int>(digits.size())) {
    return digits + std::string(static_cast<size_t>(kept) - digits.size(), '0');
  }
  std::string result = digits.substr(0, static_cast<size_t>(kept));
  if (digits[static_cast<size_t>(kept)] >= '5') {
    size_t i = result.size();
    while (i > 0 && result[i - 1] == '9') result[--i] = '0';
    if (i == 0) {
      result.insert(0, 1, '1');
    } else {
      ++result[i - 1];
    }
  }
  return result;
}

// The scaled integer's digits as a fixed-point text with decimals places.
std::string PlaceDecimalPoint(const std::string& scaled, int decimals) {
  const size_t first = scaled.find_first_not_of('0');
  std::string text = first == std::string::npos ? std::string() : scaled.substr(first);
  const size_t places = static_cast<size_t>(decimals);
  if (text.size() < places + 1) text.insert(0, places + 1 - text.size(), '0');
  if (places > 0) text.insert(text.size() - places, 1, '.');
  return text;
}

}  // namespace

std::string FormatInt(int32_t value, int width) { return PadLeft(IntText(value), width); }

std::string FormatFixed(Extended x, int width, int decimals) {
  constexpr int kMaxDecimals = 18;
  constexpr int kSignificantDigits = 18;
  decimals = decimals > kMaxDecimals ? kMaxDecimals : (decimals < 0 ? 0 : decimals);
  const Extended zero;
  // Sifter never formats these; they get a readable word rather than digits.
  if (x.IsNaN()) return PadLeft("NAN", width);
  if (x.IsInfinite()) return PadLeft(x < zero ? "-INF" : "INF", width);
  std::string text =
      PlaceDecimalPoint(ScaledDigits(SignificantDigits(x, kSignificantDigits), decimals), decimals);
  if (x < zero) text.insert(0, 1, '-');
  return PadLeft(text, width);
}

// Below the overflow limit and above FLT_MAX the nearest float is FLT_MAX
// itself, given directly so the narrowing only ever sees values in range.
std::optional<float> NearestFloat(Extended value) {
  const Extended overflow = Extended(FLT_MAX) + Extended(std::ldexp(1.0f, 103));
  const Extended magnitude = value.Abs();
  if (magnitude >= overflow) return std::nullopt;
  if (magnitude > Extended(FLT_MAX)) return value.IsNegative() ? -FLT_MAX : FLT_MAX;
  return value.ToFloat();
}

IntParse ParseInt(const std::string& text) {
  Cursor cursor{text};
  SkipSpaces(cursor);
  IntRead read = ReadSignedInt(cursor);
  if (read.errorPosition != 0) return {0, read.errorPosition};
  if (!cursor.AtEnd()) return {0, cursor.Position()};
  return {read.value, 0};
}

RealParse ParseReal(const std::string& text) {
  constexpr int32_t kExponentLimit = 4'998;
  Cursor cursor{text};
  SkipSpaces(cursor);
  if (cursor.AtEnd()) return {Extended(), cursor.Position()};
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    ++cursor.at;
  }
  Extended m;
  int64_t fraction = 0;
  if (!ReadMantissa(cursor, m, fraction)) return {Extended(), cursor.Position()};
  int32_t exponent = 0;
  if (!cursor.AtEnd() && (cursor.Peek() == 'E' || cursor.Peek() == 'e')) {
    ++cursor.at;
    IntRead read = ReadSignedInt(cursor);
    if (read.errorPosition != 0) return {Extended(), read.errorPosition};
    if (read.value > kExponentLimit || read.value < -kExponentLimit) {
      return {Extended(), cursor.Position()};
    }
    exponent = read.value;
  }
  // Overflow, like a character left over, stops reading where the number ended.
  if (m.IsInfinite()) return {Extended(), cursor.Position()};
  Extended value = ScaleByPowerOfTen(m, exponent - fraction);
  if (!value.IsFinite()) return {Extended(), cursor.Position()};
  if (!cursor.AtEnd()) return {Extended(), cursor.Position()};
  return {negative ? -value : value, 0};
}

}  // namespace support
