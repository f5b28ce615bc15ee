// The ANSI/VT control sequences the screen sends to an xterm-compatible
// terminal. Each appends to out.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace platform {

// Select graphic rendition for a PC colour pair. PC colour numbers run
// black, blue, green, cyan, red, magenta, brown, light grey (then the bright
// eight); ANSI numbers put red before blue, so the order is mapped.
void AppendSgr(std::string& out, ColourPair colour);
void AppendSgrReset(std::string& out);

void AppendCursorTo(std::string& out, int column, int row);  // 1-based
void AppendScrollRegion(std::string& out, int top, int bottom);
void AppendScrollRegionReset(std::string& out);
void AppendIndex(std::string& out);           // down one row, scrolling at the bottom margin
void AppendEraseToLineEnd(std::string& out);  // from the cursor, in the current colours

// The cursor shape from the PC's start and end scan line bytes: hidden when
// bit 5 of start is set, a block when the start line lies above the end line,
// an underline otherwise.
void AppendCursorShape(std::string& out, uint8_t startByte, uint8_t endByte);

}  // namespace platform
