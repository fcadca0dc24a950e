#include "platform/ImageHeaderChecks.h"

#include <algorithm>
#include <cstring>

#include "std_core/ImageLimits.h"

namespace {

uint32_t u16(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8; }
uint32_t u24(const uint8_t* b) { return u16(b) | uint32_t(b[2]) << 16; }

// The most pixels one byte of GIF picture data can give. Codes are at least
// 3 bits wide; a code of b bits stands for at most 2^b pixels (no string is
// longer than the table that made it), and b is at most 12 with the table
// full at 4096 entries. 2^b / b pixels per bit peaks at b = 12:
// 4096 x 8 / 12 < 2731 pixels per byte.
constexpr uint64_t kLzwMaxPixelsPerByte = 2731;

// See webpSizeAllowed.
constexpr uint64_t kVp8MaxPixelsPerByte = 2048;

}  // namespace

namespace qb {

bool gifFitsItsData(const uint8_t* b, size_t size) {
  if (size < 13 || (std::memcmp(b, "GIF87a", 6) != 0 && std::memcmp(b, "GIF89a", 6) != 0))
    return false;
  const uint32_t screenWidth = u16(b + 6), screenHeight = u16(b + 8);
  size_t pos = 13;
  if (b[10] & 0x80) pos += 3u << ((b[10] & 7) + 1);  // global colour table
  // Skips a chain of data sub-blocks (a length byte, then that many bytes)
  // ended by a zero length; returns the bytes it held, or false when the
  // file ends first.
  const auto skipSubBlocks = [&](uint64_t* held) {
    while (true) {
      if (pos >= size) return false;
      const uint8_t length = b[pos++];
      if (length == 0) return true;
      if (size - pos < length) return false;
      pos += length;
      *held += length;
    }
  };
  while (true) {
    if (pos >= size) return false;
    const uint8_t introducer = b[pos++];
    if (introducer == 0x21) {  // extension: a label and sub-blocks
      if (pos >= size) return false;
      ++pos;
      uint64_t ignored = 0;
      if (!skipSubBlocks(&ignored)) return false;
    } else if (introducer == 0x2C) {  // the first picture
      if (size - pos < 10) return false;
      const uint32_t left = u16(b + pos), top = u16(b + pos + 2);
      const uint32_t width = u16(b + pos + 4), height = u16(b + pos + 6);
      const uint8_t flags = b[pos + 8];
      pos += 9;
      if (flags & 0x80) pos += 3u << ((flags & 7) + 1);  // local colour table
      if (pos >= size) return false;
      ++pos;  // LZW minimum code size
      uint64_t data = 0;
      if (!skipSubBlocks(&data)) return false;
      // Qt makes the frame the logical screen's size, and a screen side of
      // 0 the first picture's reach on that side (its offset plus its size).
      const uint64_t frameWidth = screenWidth ? screenWidth : left + width;
      const uint64_t frameHeight = screenHeight ? screenHeight : top + height;
      const uint64_t reach = (data + 1) * kLzwMaxPixelsPerByte;
      return imageSizeAllowed(width, height) && imageSizeAllowed(frameWidth, frameHeight) &&
             frameWidth * frameHeight <= reach && uint64_t(width) * height <= reach;
    } else {  // the trailer, or anything else: no picture
      return false;
    }
  }
}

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
