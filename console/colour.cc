#include "console/colour.h"

#include <cstdint>
#include <string_view>

namespace console {

std::array<platform::ColourPair, 256> ColourTable;

namespace {

struct ColourEntry {
  uint8_t code;
  uint8_t foreground;
  uint8_t background;
};

// Every code that is not white on black. The letters a-z are absent on
// purpose: a code character is upper-cased before the lookup.
constexpr ColourEntry kColourEntries[] = {
    {0, 0, 0},    {1, 0, 0},    {2, 0, 0},    {3, 0, 4},    {4, 0, 4},    {5, 0, 4},
    {6, 0, 4},    {7, 0, 0},    {8, 0, 0},    {9, 0, 0},    {10, 0, 0},   {11, 0, 4},
    {12, 0, 0},   {13, 0, 0},   {14, 4, 6},   {15, 0, 5},   {16, 4, 7},   {17, 4, 2},
    {18, 4, 4},   {19, 4, 1},   {20, 0, 6},   {21, 0, 3},   {22, 0, 2},   {23, 4, 5},
    {24, 4, 7},   {25, 4, 6},   {26, 0, 0},   {27, 0, 7},   {28, 4, 1},   {29, 4, 4},
    {30, 4, 1},   {31, 4, 6},   {32, 4, 3},   {33, 0, 7},   {34, 4, 7},   {35, 0, 0},
    {36, 0, 0},   {37, 0, 0},   {38, 15, 4},  {39, 0, 1},   {40, 4, 7},   {41, 4, 1},
    {42, 0, 0},   {43, 0, 0},   {44, 0, 0},   {45, 8, 0},   {46, 4, 7},   {47, 4, 7},
    {48, 7, 0},   {49, 11, 0},  {50, 14, 0},  {51, 5, 0},   {52, 15, 1},  {53, 10, 0},
    {54, 12, 0},  {55, 9, 0},   {56, 6, 0},   {57, 3, 0},   {58, 7, 0},   {59, 11, 0},
    {60, 14, 0},  {61, 5, 0},   {62, 15, 1},  {63, 10, 0},  {64, 12, 0},  {65, 2, 0},
    {66, 13, 0},  {67, 15, 4},  {68, 14, 4},  {69, 11, 4},  {70, 7, 4},   {71, 9, 2},
    {72, 12, 6},  {73, 9, 6},   {74, 14, 1},  {75, 11, 1},  {76, 7, 1},   {77, 15, 5},
    {78, 0, 3},   {79, 0, 7},   {80, 4, 7},   {81, 1, 7},   {82, 15, 7},  {83, 12, 7},
    {84, 9, 7},   {86, 0, 4},   {87, 0, 1},   {88, 0, 5},   {89, 15, 2},  {90, 15, 3},
    {91, 8, 0},   {92, 12, 0},  {93, 10, 0},  {94, 14, 0},  {95, 9, 0},   {96, 13, 0},
    {193, 8, 0},  {194, 12, 0}, {195, 10, 0}, {196, 14, 0}, {197, 9, 0},  {198, 13, 0},
    {199, 11, 0}, {204, 15, 4}, {205, 15, 2}, {206, 15, 6}, {207, 15, 1}, {208, 15, 5},
    {209, 15, 3}, {210, 15, 7},
};

constexpr platform::ColourPair kWhiteOnBlack{15, 0};
constexpr platform::ColourPair kLightGreyOnBlack{7, 0};

uint8_t UpperCodeChar(char c) {
  uint8_t byte = static_cast<uint8_t>(c);
  return (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

}  // namespace

void InitColourTable() {
  ColourTable.fill(kWhiteOnBlack);
  for (const ColourEntry& entry : kColourEntries) {
    ColourTable[entry.code] = {entry.foreground, entry.background};
  }
}

// Plain bytes between colour codes go to the console in one write each.
// A marker that is the text's last byte has no code character: it is not
// written, ends the text and leaves the current colour pair as it was, so a
// cut-off code never recolours what follows.
void WriteCoded(const std::string& text) {
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t marker = rest.find(kColourMarker);
    if (marker == std::string_view::npos) {
      platform::ScreenWrite(rest);
      return;
    }
    if (marker > 0) platform::ScreenWrite(rest.substr(0, marker));
    if (marker + 1 >= rest.size()) return;
    platform::ScreenSetColour(ColourTable[UpperCodeChar(rest[marker + 1])]);
    rest.remove_prefix(marker + 2);
  }
}

void WriteCodedLine(const std::string& text) {
  WriteCoded(text);
  platform::ScreenSetColour(kLightGreyOnBlack);
  platform::ScreenWrite("\r\n");
}

}  // namespace console
