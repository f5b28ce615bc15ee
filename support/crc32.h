// CRC-32 as zlib, PNG and Ethernet compute it (the reflected polynomial
// 0xEDB88320, starting from and finished with all ones bits), for the
// journal's check of each entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support {

// The CRC of size bytes, continued from crc, the CRC of the bytes before
// them (0 for none): Crc32(b, n2, Crc32(a, n1)) is the CRC of a then b.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);

}  // namespace support
