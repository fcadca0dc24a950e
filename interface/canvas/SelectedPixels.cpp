/*
 * Moves pixels between a layer image, a mask of a box and scratch images. sampleBox finds the box
 * that a selection's limits can touch. liftMaskedPixels and fillMaskedPixels read that box's mask
 * row by row, and the rectangle helpers keep copies inside both images. Mask rows are box.width
 * bytes, packed with no padding, so the mask must be built at the box's size. Each row body writes
 * only its own rows, which lets parallelForRows run them at once.
 */
#include "interface/canvas/SelectedPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ParallelFor.h"

IntImage::Bounds sampleBox(double left, double top, double right, double bottom, int width,
                           int height) {
  // Pixel x can be selected only when left <= x + offset <= right for an
  // offset in [0, 1): x in [floor(left) - 1, ceil(right)] covers it. The
  // limits are clamped before they become integers.
  const auto clampTo = [](double v, int n) {
    // Catches negatives, zero and NaN alike.
    if (!(v > 0.0)) return 0;  // also NaN
    return v >= double(n) ? n : int(v);
  };
  // Example: left = 3.4 and right = 7.2 give x0 = 2 and an exclusive end of 9, so pixels 2..8.
  const int x0 = clampTo(std::floor(left) - 1.0, width);
  const int x1 = clampTo(std::ceil(right) + 1.0, width);
  const int y0 = clampTo(std::floor(top) - 1.0, height);
  const int y1 = clampTo(std::ceil(bottom) + 1.0, height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void liftMaskedPixels(IntImage& image, IntImage& base, const IntImage& mask,
                      const IntImage::Bounds& box, bool cut, IntImage& lifted) {
  lifted.recreate(box.width, box.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // Without a buffer nothing is lifted, and image and base stay untouched.
  if (!lifted.data) return;
  qb::parallelForRows(box.height, [&](int j) {
    const uint8_t* marks = mask.data + size_t(j) * size_t(box.width);
    uint8_t* out = lifted.data + lifted.sampleOffset(0, j);
    uint8_t* in = image.data + image.sampleOffset(box.x, box.y + j);
    uint8_t* kept = base.data + base.sampleOffset(box.x, box.y + j);
    // Unselected pixels must read as transparent black, since a recreated buffer's contents are
    // not relied on.
    std::memset(out, 0, size_t(box.width) * 4);
    for (int i = 0; i < box.width; ++i) {
      if (!marks[i]) continue;
      std::memcpy(out + size_t(i) * 4, in + size_t(i) * 4, 4);
      // Only alpha is cleared; the colour bytes stay in both image and base.
      if (cut) {
        in[size_t(i) * 4 + 3] = 0;
        kept[size_t(i) * 4 + 3] = 0;
      }
    }
  });
}

void fillMaskedPixels(IntImage& image, const IntImage& mask, const IntImage::Bounds& box,
                      const uint8_t rgba[4]) {
  uint32_t word;
  // Packed once so that each store is a single 4-byte copy; memcpy both ways keeps the byte order.
  std::memcpy(&word, rgba, 4);
  qb::parallelForRows(box.height, [&](int j) {
    const uint8_t* marks = mask.data + size_t(j) * size_t(box.width);
    uint8_t* out = image.data + image.sampleOffset(box.x, box.y + j);
    for (int i = 0; i < box.width; ++i)
      if (marks[i]) std::memcpy(out + size_t(i) * 4, &word, 4);
  });
}

IntImage::Bounds uniteBounds(const IntImage::Bounds& a, const IntImage::Bounds& b) {
  // When both are empty, b comes back.
  if (a.width < 1 || a.height < 1) return b;
  if (b.width < 1 || b.height < 1) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

IntImage::Bounds clipBounds(const IntImage::Bounds& r, int width, int height) {
  // In 64 bits: r may come from an offset far outside the image.
  const int64_t x0 = std::max<int64_t>(r.x, 0), y0 = std::max<int64_t>(r.y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(r.x) + r.width, width);
  const int64_t y1 = std::min<int64_t>(int64_t(r.y) + r.height, height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

void copyImageRect(IntImage& image, const IntImage& source, const IntImage::Bounds& r) {
  const IntImage::Bounds c = clipBounds(clipBounds(r, image.width, image.height), source.width,
                                        source.height);
  if (c.width < 1 || !image.data || !source.data) return;
  // Uses image's channel count for both images, so source must share it.
  const size_t bytes = size_t(c.width) * size_t(image.channels);
  qb::parallelForRows(c.height, [&](int j) {
    std::memcpy(image.data + image.sampleOffset(c.x, c.y + j),
                source.data + source.sampleOffset(c.x, c.y + j), bytes);
  });
}
