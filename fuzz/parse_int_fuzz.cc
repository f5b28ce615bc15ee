// Fuzzes ParseInt: the error position is consistent with the value, and an
// accepted text means what a plain reading of its digits says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/numbers.h"
#include "support/text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An independent reading of the accepted forms: spaces, an optional sign,
// then decimal digits in range or "$" and at most 8 significant hex digits,
// to the end of the text. Returns false for a text that must be rejected.
bool Expected(const std::string& text, int32_t& value) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
  const bool hex = at < text.size() && text[at] == '$';
  if (hex) ++at;
  if (at == text.size()) return false;
  uint64_t magnitude = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (hex ? !IsHexDigit(c) : !(c >= '0' && c <= '9')) return false;
    const uint64_t digit = std::strtoull(std::string(1, c).c_str(), nullptr, 16);
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (!hex && magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  const support::IntParse result = support::ParseInt(text);
  int32_t expected = 0;
  const bool accept = Expected(text, expected);
  if (result.errorPosition != 0) {
    Check(!accept);
    Check(result.value == 0);
    Check(result.errorPosition <= text.size() + 1);
    return 0;
  }
  Check(accept);
  Check(result.value == expected);
  if (text.find('$') == std::string::npos) {
    const support::IntParse again = support::ParseInt(support::IntText(result.value));
    Check(again.errorPosition == 0 && again.value == result.value);
  }
  return 0;
}
