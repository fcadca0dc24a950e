#include "interface/canvas/SameColorRegion.h"

#include <cstring>

#include "platform/ParallelFor.h"

namespace {

inline bool matches(const uint8_t* p, const uint8_t seed[4]) {
  return p[3] != 0 && p[0] == seed[0] && p[1] == seed[1] && p[2] == seed[2];
}

void prepareMask(const IntImage& image, IntImage& mask) {
  mask.recreate(image.width, image.height, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
}

}  // namespace

// Scanline fill: a seed is widened to its whole unmarked matching run, the
// run is marked, and each unmarked matching run touching it in the rows
// above and below gets one seed. Every pixel is marked once, and a pixel is
// marked only when a 4-neighbour chain of matches joins it to the seed, so
// the result is exactly the seed's 4-connected region.
void markContiguousColor(const IntImage& image, int seedX, int seedY, const uint8_t seed[4],
                         IntImage& mask, std::vector<int32_t>& stack) {
  prepareMask(image, mask);
  const int w = image.width, h = image.height;
  if (w <= 0 || h <= 0) return;
  std::memset(mask.data, 0, size_t(w) * size_t(h));
  if (seedX < 0 || seedX >= w || seedY < 0 || seedY >= h) return;
  const auto pixel = [&](int x, int y) { return image.data + image.sampleOffset(x, y); };
  const auto markRow = [&](int y) { return mask.data + size_t(y) * size_t(w); };
  stack.clear();
  // The seed counts whatever its colour; its run is widened from it.
  {
    uint8_t* marks = markRow(seedY);
    int x0 = seedX, x1 = seedX;
    while (x0 > 0 && matches(pixel(x0 - 1, seedY), seed)) --x0;
    while (x1 + 1 < w && matches(pixel(x1 + 1, seedY), seed)) ++x1;
    std::memset(marks + x0, 255, size_t(x1 - x0 + 1));
    stack.insert(stack.end(), {x0, x1, seedY});
  }
  while (!stack.empty()) {
    const int y = stack[stack.size() - 1];
    const int x1 = stack[stack.size() - 2];
    const int x0 = stack[stack.size() - 3];
    stack.resize(stack.size() - 3);
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= h) continue;
      uint8_t* marks = markRow(ny);
      int x = x0;
      while (x <= x1) {
        if (marks[x] || !matches(pixel(x, ny), seed)) {
          ++x;
          continue;
        }
        int a = x, b = x;
        while (a > 0 && !marks[a - 1] && matches(pixel(a - 1, ny), seed)) --a;
        while (b + 1 < w && !marks[b + 1] && matches(pixel(b + 1, ny), seed)) ++b;
        std::memset(marks + a, 255, size_t(b - a + 1));
        stack.insert(stack.end(), {a, b, ny});
        x = b + 1;
      }
    }
  }
}

void markMatchingColor(const IntImage& image, const uint8_t seed[4], IntImage& mask) {
  prepareMask(image, mask);
  const int w = image.width;
  qb::parallelForRows(image.height, [&](int y) {
    const uint8_t* p = image.data + image.sampleOffset(0, y);
    uint8_t* marks = mask.data + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x, p += 4) marks[x] = matches(p, seed) ? 255 : 0;
  });
}

void markFilledPixels(const IntImage& image, IntImage& mask) {
  prepareMask(image, mask);
  const int w = image.width;
  qb::parallelForRows(image.height, [&](int y) {
    const uint8_t* p = image.data + image.sampleOffset(0, y);
    uint8_t* marks = mask.data + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x, p += 4) marks[x] = p[3] != 0 ? 255 : 0;
  });
}
