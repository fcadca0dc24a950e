#pragma once

#include <cstdint>
#include <vector>

// A rectangle of pixels, half-open: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct PixelRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  bool operator==(const PixelRect& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
  }
  bool operator!=(const PixelRect& o) const { return !(*this == o); }
};

// The smallest rectangle holding a and b (the other one when one is empty).
PixelRect unite(const PixelRect& a, const PixelRect& b);
// The pixels in both a and b; PixelRect() when there are none.
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// The pixels a working image of the renderer may hold: a short list of
// disjoint rectangles, so that work follows the content rather than the
// canvas and no pixel is visited twice by a pass over the region. Adding a
// rectangle that meets others replaces them all by their bounding box; past
// kMaxRects the region becomes one bounding box.
class RenderRegion {
 public:
  static constexpr int kMaxRects = 128;

  const std::vector<PixelRect>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  void clear() { rects_.clear(); }
  void add(PixelRect r);
  void add(const RenderRegion& other);
  // Pixels covered (the rectangles are disjoint).
  int64_t area() const;
  // The bounding box of the rectangles; empty for an empty region.
  PixelRect bounds() const;

 private:
  std::vector<PixelRect> rects_;
};
