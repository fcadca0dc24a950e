#include "platform/BmpCodec.h"

#include <cstring>
#include <vector>

#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint32_t u16(const uint8_t* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8; }
uint32_t u32(const uint8_t* b) { return u16(b) | u16(b + 2) << 16; }

// One colour field of a packed pixel: its mask's lowest bit and width.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

Field fieldOf(uint32_t mask) {
  Field f;
  f.mask = mask;
  if (!mask) return f;
  while (!(mask >> f.shift & 1)) ++f.shift;
  int top = 31;
  while (!(mask >> top & 1)) --top;
  f.bits = top - f.shift + 1;
  return f;
}

// The field's value widened to 8 bits by repeating its bits from the top
// (5 bits abcde give abcdeabc, so 31 gives 255 and 16 gives 132); wider
// fields keep their top 8 bits. A field without bits reads as `absent`.
uint8_t widen(uint32_t pixel, const Field& f, uint8_t absent) {
  if (f.bits == 0) return absent;
  uint32_t v = (pixel & f.mask) >> f.shift;
  if (f.bits >= 8) return uint8_t(v >> (f.bits - 8));
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += f.bits) out |= (v << 8) >> f.bits >> filled;
  return uint8_t(out);
}

struct BmpHeader {
  int32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bitCount = 0, compression = kRgb;
  uint32_t dataOffset = 0;
  Field fields[4];  // R, G, B, A
  std::vector<uint8_t> palette;  // R, G, B per entry
};

bool readHeader(const uint8_t* b, size_t size, BmpHeader* h) {
  if (size < 26 || b[0] != 'B' || b[1] != 'M') return false;
  h->dataOffset = u32(b + 10);
  const uint32_t infoSize = u32(b + 14);
  if (infoSize > size - 14) return false;
  const uint8_t* info = b + 14;
  size_t paletteAt = 14 + size_t(infoSize);
  int paletteEntryBytes = 4;
  uint32_t colorsUsed = 0;
  if (infoSize == 12) {  // OS/2 1.x core header
    h->width = int32_t(u16(info + 4));
    h->height = int32_t(u16(info + 6));
    h->bitCount = u16(info + 10);
    paletteEntryBytes = 3;
  } else if (infoSize >= 40) {
    h->width = int32_t(u32(info + 4));
    const int32_t height = int32_t(u32(info + 8));
    if (height == INT32_MIN) return false;
    h->topDown = height < 0;
    h->height = height < 0 ? -height : height;
    h->bitCount = u16(info + 14);
    h->compression = u32(info + 16);
    colorsUsed = u32(info + 32);
  } else {
    return false;
  }
  if (!imageSizeAllowed(h->width, h->height)) return false;

  const uint32_t bits = h->bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const uint32_t c = h->compression;
  const bool fieldsGiven = c == kBitFields || c == kAlphaBitFields;
  if (!(c == kRgb || (c == kRle8 && bits == 8) || (c == kRle4 && bits == 4) ||
        (fieldsGiven && (bits == 16 || bits == 32))))
    return false;
  if (h->topDown && (c == kRle8 || c == kRle4)) return false;

  if (bits == 16) {  // 5-5-5 unless masks are given
    h->fields[0] = fieldOf(0x7C00), h->fields[1] = fieldOf(0x03E0), h->fields[2] = fieldOf(0x001F);
  } else if (bits >= 24) {
    h->fields[0] = fieldOf(0xFF0000), h->fields[1] = fieldOf(0xFF00), h->fields[2] = fieldOf(0xFF);
  }
  if (fieldsGiven) {
    // Masks follow a version 3 header; later headers hold them (with alpha).
    const int count = c == kAlphaBitFields || infoSize >= 56 ? 4 : 3;
    const size_t at = infoSize >= 52 ? 14 + 40 : paletteAt;
    if (at + 4 * size_t(count) > size) return false;
    for (int k = 0; k < count; ++k) h->fields[k] = fieldOf(u32(b + at + 4 * k));
    if (infoSize < 52) paletteAt += 4 * size_t(count);
  }

  if (bits <= 8) {
    const uint32_t entries = colorsUsed == 0 || colorsUsed > (1u << bits) ? 1u << bits : colorsUsed;
    const size_t need = size_t(entries) * size_t(paletteEntryBytes);
    if (paletteAt > size || need > size - paletteAt) return false;
    h->palette.resize(size_t(entries) * 3);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = b + paletteAt + size_t(i) * size_t(paletteEntryBytes);
      h->palette[3 * i] = e[2], h->palette[3 * i + 1] = e[1], h->palette[3 * i + 2] = e[0];
    }
  }
  return h->dataOffset <= size;
}

// Palette entry `index` into rgb; indices past the palette give black.
void paletteColor(const BmpHeader& h, uint32_t index, uint8_t* rgb) {
  if (size_t(index) * 3 + 2 < h.palette.size()) {
    std::memcpy(rgb, &h.palette[size_t(index) * 3], 3);
  } else {
    rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

bool readUncompressed(const uint8_t* b, size_t size, const BmpHeader& h, IntImage& out) {
  // Rows are padded to whole 32-bit words; the last row's padding may be
  // missing. A file shorter than its rows is refused, never padded.
  const uint64_t rowBits = uint64_t(h.width) * h.bitCount;
  const uint64_t stride = (rowBits + 31) / 32 * 4;
  const uint64_t need = stride * uint64_t(h.height - 1) + (rowBits + 7) / 8;
  if (need > size - h.dataOffset) return false;
  const bool alpha = h.bitCount >= 16 && h.fields[3].bits > 0;
  out.recreate(h.width, h.height, alpha ? IntImage::INT_IMG_RGBA : IntImage::INT_IMG_RGB,
               IntImage::INT_IMG_8);
  const int channels = out.channels;
  for (int32_t row = 0; row < h.height; ++row) {
    const uint8_t* in = b + h.dataOffset + stride * uint64_t(row);
    const int y = h.topDown ? row : h.height - 1 - row;
    uint8_t* px = out.data + out.sampleOffset(0, y);
    for (int32_t x = 0; x < h.width; ++x, px += channels) {
      switch (h.bitCount) {
        case 1: paletteColor(h, in[x >> 3] >> (7 - (x & 7)) & 1, px); break;
        case 4: paletteColor(h, in[x >> 1] >> (x & 1 ? 0 : 4) & 15, px); break;
        case 8: paletteColor(h, in[x], px); break;
        default: {
          const uint32_t v = h.bitCount == 16   ? u16(in + 2 * size_t(x))
                             : h.bitCount == 24 ? u16(in + 3 * size_t(x)) | uint32_t(in[3 * size_t(x) + 2]) << 16
                                                : u32(in + 4 * size_t(x));
          for (int k = 0; k < 3; ++k) px[k] = widen(v, h.fields[k], 0);
          if (alpha) px[3] = widen(v, h.fields[3], 255);
        }
      }
    }
  }
  return true;
}

// RLE data: pairs (count, index) give count pixels; (0, 0) ends a row,
// (0, 1) the picture, (0, 2, dx, dy) moves ahead; (0, n >= 3) is followed by
// n literal indices, padded to an even number of bytes. Rows run from the
// bottom. Pixels never written stay transparent black.
bool readRle(const uint8_t* b, size_t size, const BmpHeader& h, IntImage& out) {
  // A two-byte run gives at most 255 pixels: data shorter than the picture
  // at that ratio cannot describe it without skipping most of it, which no
  // writer does; such files are refused before allocating.
  const uint64_t dataBytes = size - h.dataOffset;
  if (uint64_t(h.width) * uint64_t(h.height) > dataBytes * 255 / 2 + 255) return false;
  out.recreate(h.width, h.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::memset(out.data, 0, size_t(h.width) * size_t(h.height) * 4);
  const bool four = h.compression == kRle4;
  int64_t x = 0, row = 0;
  const auto put = [&](uint32_t index) {
    if (x < h.width && row < h.height) {
      uint8_t* px = out.data + out.sampleOffset(int(x), int(h.height - 1 - row));
      paletteColor(h, index, px);
      px[3] = 255;
    }
    ++x;
  };
  size_t pos = h.dataOffset;
  while (row < h.height) {
    if (size - pos < 2) return false;  // the data stops before its end marker
    const uint8_t count = b[pos], value = b[pos + 1];
    pos += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0, ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (size - pos < 2) return false;
      x += b[pos], row += b[pos + 1];
      pos += 2;
    } else {
      const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
      if (size - pos < bytes) return false;
      for (int i = 0; i < value; ++i)
        put(four ? (i & 1 ? b[pos + i / 2] & 15 : b[pos + i / 2] >> 4) : b[pos + i]);
      pos += (bytes + 1) & ~size_t(1);
      if (pos > size) pos = size;
    }
  }
  return true;
}

}  // namespace

namespace qb {

bool readBmp(const uint8_t* bytes, size_t size, IntImage* image) {
  BmpHeader header;
  if (!readHeader(bytes, size, &header)) return false;
  IntImage decoded;
  const bool rle = header.compression == kRle8 || header.compression == kRle4;
  const bool ok = rle ? readRle(bytes, size, header, decoded)
                      : readUncompressed(bytes, size, header, decoded);
  if (!ok) return false;
  *image = std::move(decoded);
  return true;
}

}  // namespace qb
