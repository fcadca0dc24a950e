#include "platform/GifCodec.h"

#include <cstring>
#include <utility>

#include "platform/GifReader.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/LittleEndian.h"

namespace {

// The most pixels one byte of GIF picture data can give. Codes are at least
// 3 bits wide; a code of b bits stands for at most 2^b pixels (no string is
// longer than the table that made it), and b is at most 12 with the table
// full at 4096 entries. 2^b / b pixels per bit peaks at b = 12:
// 4096 x 8 / 12 < 2731 pixels per byte.
constexpr uint64_t kLzwMaxPixelsPerByte = 2731;

// The canvas is the logical screen, allocated once the first frame has
// decoded. A screen larger than every byte of the file could fill at LZW's
// best ratio holds mostly pixels no frame paints; such a file is refused
// before the decoder allocates it, so a few bytes cannot take gigabytes.
bool screenFitsTheFile(const uint8_t* bytes, size_t size) {
  if (size < 13) return false;
  const int64_t width = qb::getUint16LE(bytes + 6);
  const int64_t height = qb::getUint16LE(bytes + 8);
  return imageSizeAllowed(width, height) &&
         uint64_t(width) * uint64_t(height) <= (uint64_t(size) + 1) * kLzwMaxPixelsPerByte;
}

}  // namespace

namespace qb {

bool readGif(const uint8_t* bytes, size_t size, IntImage* image) {
  if (!screenFitsTheFile(bytes, size)) return false;
  IntImage first;
  bool delivered = false;
  GifReaderState state;
  state.data = bytes;
  state.size = int64_t(size);
  // The first canvas is the picture; nothing after it is decoded.
  state.callback = [&](unsigned char* canvas, int width, int height) {
    // Both hold rows of 8-bit RGBA without padding.
    first.recreate(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    std::memcpy(first.data, canvas, size_t(width) * size_t(height) * 4);
    delivered = true;
    state.stopRequested = true;
  };
  gifReaderLoad(state);
  if (!delivered) return false;
  *image = std::move(first);
  return true;
}

}  // namespace qb
