/*
 * Builds each terminal control sequence as bytes added to the caller's string; nothing is sent and
 * no state is kept here.
 */
#include "platform/vt_codes.h"

#include <array>

namespace platform {

namespace {
constexpr std::array<int, 8> kAnsiFromPc = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kHiddenBit = 0x20;
constexpr uint8_t kLineBits = 0x1f;
}  // namespace

void AppendSgr(std::string& out, ColourPair colour) {
  // The masks keep both table indexes within 0 to 7: pair 14 on 1 gives 93 and 44.
  int foreground = colour.foreground & 15;
  int fg = foreground < 8 ? 30 + kAnsiFromPc[foreground] : 90 + kAnsiFromPc[foreground - 8];
  int bg = 40 + kAnsiFromPc[colour.background & 7];
  out += "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

void AppendSgrReset(std::string& out) { out += "\x1b[0m"; }

void AppendCursorTo(std::string& out, int column, int row) {
  // The sequence takes the row before the column.
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void AppendScrollRegion(std::string& out, int top, int bottom) {
  out += "\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r";
}

void AppendScrollRegionReset(std::string& out) { out += "\x1b[r"; }

void AppendIndex(std::string& out) {
  // Split because a hex escape would swallow the D as another digit.
  out +=
      "\x1b"
      "D";
}

void AppendEraseToLineEnd(std::string& out) { out += "\x1b[K"; }

void AppendCursorShape(std::string& out, uint8_t startByte, uint8_t endByte) {
  if (startByte & kHiddenBit) {
    out += "\x1b[?25l";
    return;
  }
  bool block = (startByte & kLineBits) < (endByte & kLineBits);
  out += block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as the PC cursor blinks
  // Shows the cursor again after an earlier call hid it.
  out += "\x1b[?25h";
}

}  // namespace platform
