// Text helpers. A text is at most 255 single-byte (code page 437) characters;
// a blank is the space (byte 32) only; upper-casing changes only a-z. Every
// helper is pure and never fails; a result longer than 255 is cut to 255.
#pragma once

#include <cstdint>
#include <string>

namespace support {

constexpr size_t kMaxText = 255;

std::string UpperText(const std::string& text);
std::string LeftText(const std::string& text, int count);
std::string RightText(const std::string& text, int count);
std::string RepeatChar(int count, char c);
std::string TrimLeading(const std::string& text);
std::string TrimTrailing(const std::string& text);
std::string IntText(int32_t value);

}  // namespace support
