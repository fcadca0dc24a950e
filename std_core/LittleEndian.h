#pragma once

#include <cstdint>

// Unsigned 32-bit integers stored little-endian byte by byte, as the file
// formats hold them, whatever the machine's own order.
namespace qb {

inline void putUint32LE(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

inline uint32_t getUint32LE(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

}  // namespace qb
