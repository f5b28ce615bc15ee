// Fuzzes ParseReal: the error position is consistent with the value, an
// accepted value is finite, and a plain decimal text whose digits fit the
// 64-bit mantissa gives the correctly rounded value of that text. Formatting
// the value must not fail either.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/numbers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// True when the mantissa has at most 19 significant digits and the exponent,
// if any, is decimal: then m is exact and the value is one correct rounding.
bool IsPlainDecimal(const std::string& text) {
  if (text.find('$') != std::string::npos) return false;
  size_t at = text.find_first_not_of(' ');
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  int significant = 0;
  bool any = false;
  for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
    if (text[at] == '.') continue;
    any = true;
    if (significant > 0 || text[at] != '0') ++significant;
  }
  return any && significant <= 19;
}

#if LDBL_MANT_DIG == 64
// The C library's own reading of the text, as x87 bits: where long double is
// the x87's format (x86), an independent correct rounding.
support::Extended LibraryValue(const std::string& text) {
  const long double value = std::strtold(text.c_str(), nullptr);
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | bytes[i];
  return support::Extended::FromBits(
      {static_cast<uint16_t>(bytes[8] | (bytes[9] << 8)), significand});
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  const support::RealParse result = support::ParseReal(text);
  if (result.errorPosition != 0) {
    Check(result.value == support::Extended());
    Check(result.errorPosition <= text.size() + 1);
    return 0;
  }
  Check(result.value.IsFinite());
#if LDBL_MANT_DIG == 64
  if (IsPlainDecimal(text)) Check(result.value == LibraryValue(text));
#endif
  const int decimals = size > 0 ? data[0] % 20 : 2;
  const std::string shown = support::FormatFixed(result.value, 8, decimals);
  Check(!shown.empty());
  return 0;
}
