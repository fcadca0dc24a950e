#pragma once
// XImage structures over our own bytes, for tests and benchmarks of the
// screen-capture conversion without an X server.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace qbtest {

// A 32-bit ZPixmap of width x height with the given masks and byte order,
// rows `pad` bytes longer than the pixels; the pixels live in `bytes`.
struct SyntheticXImage {
  std::vector<uint8_t> bytes;
  XImage image{};

  SyntheticXImage(int width, int height, unsigned long red, unsigned long green,
                  unsigned long blue, int byteOrder = LSBFirst, int pad = 0) {
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.byte_order = byteOrder;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = byteOrder;
    image.bitmap_pad = 32;
    image.depth = 24;
    image.bits_per_pixel = 32;
    image.bytes_per_line = width * 4 + pad;
    image.red_mask = red;
    image.green_mask = green;
    image.blue_mask = blue;
    bytes.assign(size_t(image.bytes_per_line) * size_t(height), 0);
    image.data = reinterpret_cast<char*>(bytes.data());
  }
  SyntheticXImage(const SyntheticXImage&) = delete;
  SyntheticXImage& operator=(const SyntheticXImage&) = delete;

  // Stores the 32-bit pixel word at (x, y) in the image's byte order.
  void setWord(int x, int y, uint32_t word) {
    uint8_t* p = bytes.data() + size_t(y) * size_t(image.bytes_per_line) + size_t(x) * 4;
    for (int i = 0; i < 4; ++i) {
      const int shift = image.byte_order == LSBFirst ? 8 * i : 8 * (3 - i);
      p[i] = uint8_t(word >> shift);
    }
  }
};

}  // namespace qbtest
