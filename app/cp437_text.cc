/*
 * Joins each byte's glyph; the cast keeps bytes above 127 from turning negative.
 */
#include "app/cp437_text.h"

#include "platform/cp437.h"

namespace app {

std::string Utf8OfCp437(const std::string& text) {
  std::string utf8;
  for (char c : text) utf8 += platform::Cp437Glyph(static_cast<uint8_t>(c));
  return utf8;
}

}  // namespace app
