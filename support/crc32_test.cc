#include "support/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace support {
namespace {

uint32_t CrcOf(const std::string& text, uint32_t crc = 0) {
  return Crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size(), crc);
}

// The catalogue's check value of CRC-32/ISO-HDLC, and values zlib's crc32()
// gives.
TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(CrcOf(""), 0x00000000u);
  EXPECT_EQ(CrcOf("123456789"), 0xCBF43926u);
  EXPECT_EQ(CrcOf("a"), 0xE8B7BE43u);
  EXPECT_EQ(CrcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(CrcOf(std::string(32, '\0')), 0x190A55ADu);
}

TEST(Crc32Test, ContinuesFromThePartBefore) {
  EXPECT_EQ(CrcOf("6789", CrcOf("12345")), 0xCBF43926u);
}

}  // namespace
}  // namespace support
