#pragma once

#include <algorithm>
#include <cstdint>

#include "std_core/IntImage.h"

namespace qb {

// The overlap of two rectangles; all zero when they do not overlap. Edges are
// computed in 64 bits, so rectangles reaching past the int32 range work.
inline IntImage::Bounds intersectBounds(const IntImage::Bounds& a, const IntImage::Bounds& b) {
  const int64_t x0 = std::max(a.x, b.x);
  const int64_t y0 = std::max(a.y, b.y);
  const int64_t x1 = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t y1 = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  IntImage::Bounds r;
  if (x1 <= x0 || y1 <= y0) return r;
  r.x = int32_t(x0);
  r.y = int32_t(y0);
  r.width = int32_t(x1 - x0);
  r.height = int32_t(y1 - y0);
  return r;
}

}  // namespace qb
