/*
 * Walks the first TIFF directory of an in-memory EXIF block in its stated byte order, giving 1
 * whenever anything is unexpected.
 */
#include "platform/ExifOrientation.h"

#include <cstring>

namespace qb {

int exifOrientation(const uint8_t* block, size_t size) {
  if (size < 6 || std::memcmp(block, "Exif\0\0", 6) != 0) return 1;
  const uint8_t* tiff = block + 6;
  const size_t length = size - 6;
  if (length < 8) return 1;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    little = false;
  else
    return 1;
  const auto u16 = [&](size_t at) {
    return little ? uint32_t(tiff[at]) | uint32_t(tiff[at + 1]) << 8
                  : uint32_t(tiff[at]) << 8 | uint32_t(tiff[at + 1]);
  };
  const auto u32 = [&](size_t at) {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 1;
  const size_t directory = u32(4);
  // The directory must leave room for its two-byte entry count; length is at least 8, so length -
  // 2 cannot wrap.
  if (directory > length - 2) return 1;
  const size_t entries = u16(directory);
  // Each entry: tag (2), type (2), count (4), value or offset (4).
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * i;
    // An entry running past the block ends the search.
    if (entry > length - 12) return 1;
    if (u16(entry) != 0x0112) continue;
    // Orientation must be a SHORT with a count of at least one; its value fills the field's first
    // two bytes.
    if (u16(entry + 2) != 3 || u32(entry + 4) < 1) return 1;
    const uint32_t orientation = u16(entry + 8);
    return orientation >= 1 && orientation <= 8 ? int(orientation) : 1;
  }
  return 1;
}

}  // namespace qb
