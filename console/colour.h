// Colour-coded console text: the byte 3 followed by a code character selects
// a colour pair from ColourTable and takes no column.
//
// The program's texts write a colour code as the octal escape \003 and the
// code character ("\0036*** "): three octal digits, so a digit after them is
// never taken into the escape, as it would be by the hexadecimal \x03.
#pragma once

#include <array>
#include <string>

#include "platform/screen.h"

namespace console {

constexpr char kColourMarker = 3;

// 256 colour pairs indexed by the upper-cased code character.
extern std::array<platform::ColourPair, 256> ColourTable;

void InitColourTable();

// Writes text at the cursor, acting on colour codes; no line end.
void WriteCoded(const std::string& text);
// WriteCoded(text), then light grey on black, then a line end (CR LF).
void WriteCodedLine(const std::string& text);

}  // namespace console
