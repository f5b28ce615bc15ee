/*
 * Each helper builds a new string and leaves its argument unchanged. The two trims only find where
 * the blanks end, then pass a count to RightText or LeftText, which return an empty text when that
 * count is zero. The length limit is applied either by Capped or by limiting the count beforehand.
 */
#include "support/text.h"

#include <algorithm>

namespace support {

namespace {
std::string Capped(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}
}  // namespace

std::string UpperText(const std::string& text) {
  std::string result = Capped(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string LeftText(const std::string& text, int count) {
  // A negative count must stop here, because the cast to size_t below would turn it into a huge
  // length.
  if (count <= 0) return {};
  return Capped(text.substr(0, std::min<size_t>(static_cast<size_t>(count), text.size())));
}

std::string RightText(const std::string& text, int count) {
  if (count <= 0) return {};
  size_t n = std::min<size_t>(static_cast<size_t>(count), text.size());
  return Capped(text.substr(text.size() - n));
}

std::string RepeatChar(int count, char c) {
  if (count <= 0) return {};
  return std::string(std::min<size_t>(static_cast<size_t>(count), kMaxText), c);
}

std::string TrimLeading(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  // For "  a b  " first is 2, so the last 5 of 7 characters remain.
  return RightText(text, static_cast<int>(std::min(text.size() - first, kMaxText)));
}

std::string TrimTrailing(const std::string& text) {
  size_t length = text.size();
  while (length > 0 && text[length - 1] == ' ') --length;
  return LeftText(text, static_cast<int>(std::min(length, kMaxText)));
}

std::string IntText(int32_t value) {
  // Widened first, so that -2147483648 keeps all ten digits.
  return std::to_string(static_cast<int64_t>(value));
}

}  // namespace support
