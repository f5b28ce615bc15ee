// The BBS's texts (code page 437 bytes) for reports read outside the PC's
// screen: JSON, CSV.
#pragma once

#include <string>

namespace app {

// Each byte as the UTF-8 glyph the PC shows for it (platform/cp437.h): the
// ASCII bytes as they are, 3 a heart, 196 a box's line.
std::string Utf8OfCp437(const std::string& text);

}  // namespace app
