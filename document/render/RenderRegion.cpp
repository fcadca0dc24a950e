/*
 * Keeps a region's rectangles disjoint by merging on add: a rectangle that meets a kept one
 * absorbs it into their bounding box and is checked again until it meets none. area() relies on
 * that disjointness to simply sum the rectangles.
 */
#include "document/render/RenderRegion.h"

#include <algorithm>

namespace {

// Half-open and strict, so rectangles that only share an edge (one with x1 == 5, the other with x0
// == 5) do not meet and stay separate.
bool meet(const PixelRect& a, const PixelRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
          std::max(a.y1, b.y1)};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  const PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                    std::min(a.y1, b.y1)};
  return r.empty() ? PixelRect() : r;
}

void RenderRegion::add(PixelRect r) {
  if (r.empty()) return;
  // Growing r can make it meet rectangles it missed before: repeat until it
  // meets none.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects_.size(); ++i) {
      if (!meet(rects_[i], r)) continue;
      r = unite(r, rects_[i]);
      // Order of rects_ does not matter, so the last one fills the gap; the break restarts the
      // scan because r has grown.
      rects_[i] = rects_.back();
      rects_.pop_back();
      merged = true;
      break;
    }
  }
  rects_.push_back(r);
  // bounds() runs before assign, so the collapsed box also covers the r just pushed.
  if (static_cast<int>(rects_.size()) > kMaxRects) rects_.assign(1, bounds());
}

void RenderRegion::add(const RenderRegion& other) {
  for (const PixelRect& r : other.rects_) add(r);
}

int64_t RenderRegion::area() const {
  int64_t sum = 0;
  for (const PixelRect& r : rects_) sum += int64_t(r.x1 - r.x0) * (r.y1 - r.y0);
  return sum;
}

PixelRect RenderRegion::bounds() const {
  PixelRect box;
  for (const PixelRect& r : rects_) box = unite(box, r);
  return box;
}
