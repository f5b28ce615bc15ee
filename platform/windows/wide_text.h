// Text between Sifter's single-byte world and Windows' UTF-16: DOS names in
// code page 437, host paths and the screen's bytes in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// A DOS name's bytes as the characters code page 437 gives them: ASCII
// (bytes below 128, the controls included) as it is, the upper half as its
// glyph ("\x84" is "ä").
std::wstring Cp437ToWide(std::string_view bytes);

// The other way: false when a character has no byte in code page 437.
bool WideToCp437(std::wstring_view wide, std::string* bytes);

}  // namespace platform
