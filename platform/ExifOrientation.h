#pragma once

#include <cstddef>
#include <cstdint>

namespace qb {

// The orientation (1 to 8) of an EXIF block, as a JPEG file's APP1 segment
// holds it: "Exif" and two NULs, then a TIFF header and the first image file
// directory, whose tag 0x0112 (a SHORT) is the orientation. 1 when the block
// is not EXIF, is cut short, or has no orientation or one outside 1 to 8.
int exifOrientation(const uint8_t* block, size_t size);

}  // namespace qb
