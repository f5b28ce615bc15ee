// Text that came from the host or from the BBS's files (a host path, a
// folder text of SYSPATHS.CFG, a reason that quotes one, a journal's record
// of them) as it may be put before the sysop: on a terminal, a control byte
// in such a text would act (an escape sequence recolours or clears the
// screen, a carriage return writes over what was shown), so every one is
// shown visibly instead, as ls shows such names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// "\x" and the byte's two lower-case hexadecimal digits: "\x1b" for ESC.
std::string EscapedByte(uint8_t byte);

// The text with every control byte (0 to 31 and 127), every C1 control
// (U+0080 to U+009F) and every byte that is no part of well-formed UTF-8
// written as EscapedByte; everything else, other UTF-8 included, as it is.
// A text that holds no such byte comes back unchanged, so showing a text
// twice shows it as once.
std::string ShownText(std::string_view text);

// ShownText for text of whole lines: its line feeds stay line feeds.
std::string ShownLines(std::string_view text);

}  // namespace platform
