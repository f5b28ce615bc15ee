/*
 * Compares chosen glyphs, several of them at the edges of the lookup's ranges, then checks that
 * each of the 256 bytes gives exactly one code point.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Number of code points in a UTF-8 text (continuation bytes are not counted).
int CodePoints(std::string_view text) {
  int count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++count;
  return count;
}

TEST(Cp437Test, KnownGlyphs) {
  struct {
    int byte;
    const char* glyph;
  } cases[] = {{0, " "},   {1, "☺"},   {3, "♥"},       {10, "◙"},  {27, "←"},  {31, "▼"},
               {32, " "},  {65, "A"},  {126, "~"},     {127, "⌂"}, {128, "Ç"}, {176, "░"},
               {179, "│"}, {196, "─"}, {205, "═"},     {219, "█"}, {224, "α"}, {227, "π"},
               {251, "√"}, {254, "■"}, {255, "\u00a0"}};
  for (const auto& c : cases)
    EXPECT_EQ(Cp437Glyph(static_cast<uint8_t>(c.byte)), c.glyph) << c.byte;
}

TEST(Cp437Test, EveryByteIsOneCharacter) {
  // b is an int because a uint8_t would wrap from 255 to 0 and never end the loop. A table entry
  // left out would be an empty view and count as 0.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(CodePoints(Cp437Glyph(static_cast<uint8_t>(b))), 1) << b;
}

}  // namespace
}  // namespace platform
