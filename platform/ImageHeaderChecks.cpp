#include "platform/ImageHeaderChecks.h"

#include <algorithm>
#include <cstring>

#include "std_core/ImageLimits.h"

namespace {

uint32_t u16(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8; }
uint32_t u24(const uint8_t* b) { return u16(b) | uint32_t(b[2]) << 16; }

// See webpSizeAllowed.
constexpr uint64_t kVp8MaxPixelsPerByte = 2048;

}  // namespace

namespace qb {

bool webpSizeAllowed(const uint8_t* b, size_t size) {
  if (size < 30 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WEBP", 4) != 0)
    return false;
  const uint8_t* chunk = b + 12;
  uint32_t width = 0, height = 0;
  if (std::memcmp(chunk, "VP8X", 4) == 0) {
    width = u24(chunk + 12) + 1;
    height = u24(chunk + 15) + 1;
  } else if (std::memcmp(chunk, "VP8L", 4) == 0) {
    // Signature 0x2F, then 14 bits width - 1 and 14 bits height - 1.
    if (chunk[8] != 0x2F) return false;
    const uint32_t bits = u16(chunk + 9) | uint32_t(chunk[11]) << 16 | uint32_t(chunk[12]) << 24;
    width = (bits & 0x3FFF) + 1;
    height = (bits >> 14 & 0x3FFF) + 1;
  } else if (std::memcmp(chunk, "VP8 ", 4) == 0) {
    // Frame tag (3 bytes), start code 9D 01 2A, then 14-bit width and height.
    const uint8_t* frame = chunk + 8;
    if (frame[3] != 0x9D || frame[4] != 0x01 || frame[5] != 0x2A) return false;
    width = u16(frame + 6) & 0x3FFF;
    height = u16(frame + 8) & 0x3FFF;
  } else {
    return false;
  }
  if (!imageSizeAllowed(width, height)) return false;
  // A lossless picture can come from next to nothing: a Huffman code of a
  // single symbol takes no bits at all, so a uniform canvas of any size is a
  // few dozen bytes. A lossy one is a single key frame, whose every 16 x 16
  // macroblock codes its luma and chroma prediction modes with fixed
  // probabilities of at most 145/256 and 142/256: more than 1.6 bits per
  // macroblock, so a byte of the file holds at most 8 x 256 = 2048 pixels.
  const bool lossless = std::search(b, b + size, "VP8L", "VP8L" + 4) != b + size;
  return lossless || uint64_t(width) * height <= uint64_t(size) * kVp8MaxPixelsPerByte;
}

}  // namespace qb
