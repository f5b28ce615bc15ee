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

// The CRC bit by bit, as the polynomial defines it: what every length and
// every start within a buffer must give, whatever steps the code takes.
uint32_t BitByBit(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32Test, EveryLengthAndStartGivesTheCrcOfTheBits) {
  std::string buffer;
  for (int i = 0; i < 300; ++i) buffer += static_cast<char>(i * 37 + 11);
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
  for (size_t start = 0; start < 9; ++start) {
    for (size_t size = 0; start + size <= 280; ++size) {
      ASSERT_EQ(Crc32(bytes + start, size), BitByBit(bytes + start, size))
          << "start " << start << ", size " << size;
    }
  }
}

}  // namespace
}  // namespace support
