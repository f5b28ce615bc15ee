/*
 * Converts text between UTF-8, UTF-16 and code page 437. The UTF-8 pair leaves the work to the
 * Win32 converters, asking for the size first and then filling a string of that size. The code
 * page 437 pair shares one table of the upper 128 characters, built on first use through
 * Utf8ToWide; ASCII never looks at it.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <array>

#include "platform/cp437.h"

namespace platform {

std::wstring Utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The explicit length means that no terminator is counted. Empty text has to leave above, as the
  // API treats a length of 0 as an error.
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

namespace {
// The UTF-16 character of each byte of the upper half (every glyph there is
// one UTF-16 unit).
const std::array<wchar_t, 128>& UpperHalf() {
  static const std::array<wchar_t, 128> table = [] {
    std::array<wchar_t, 128> chars{};
    for (int b = 128; b < 256; ++b) {
      std::wstring wide = Utf8ToWide(Cp437Glyph(static_cast<uint8_t>(b)));
      chars[b - 128] = wide.empty() ? L'?' : wide[0];
    }
    return chars;
  }();
  return table;
}
}  // namespace

std::wstring Cp437ToWide(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    wide += b < 128 ? static_cast<wchar_t>(b) : UpperHalf()[b - 128];
  }
  return wide;
}

bool WideToCp437(std::wstring_view wide, std::string* bytes) {
  bytes->clear();
  for (wchar_t c : wide) {
    if (c < 128) {
      *bytes += static_cast<char>(c);
      continue;
    }
    const auto& table = UpperHalf();
    // A linear search whose index is the byte less 128: "ä" is found at 4, which gives 132 (0x84).
    size_t i = 0;
    while (i < table.size() && table[i] != c) ++i;
    // The bytes converted before this character stay in *bytes, so its content means something
    // only after true.
    if (i == table.size()) return false;
    *bytes += static_cast<char>(128 + i);
  }
  return true;
}

}  // namespace platform
