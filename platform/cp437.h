// Code page 437, the PC's text-mode character set, as UTF-8 for a terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The UTF-8 text of the glyph the PC shows for byte b. Every byte has one:
// the control range shows symbols (3 is a heart), 0 is shown blank and 255
// is a no-break space.
std::string_view Cp437Glyph(uint8_t b);

}  // namespace platform
