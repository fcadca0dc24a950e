/*
 * Turns shapes-tool input into integer pixel boxes and combines boxes: a drag rectangle rounded by
 * adding 0.5 and truncating, a disc's box clipped to an image, a box clipped to an image, and the
 * union of two boxes. Each function depends only on its arguments. An empty result is a
 * default-constructed Bounds, and clippedToImage and unitedBoxes treat any width or height of 0 or
 * less as empty.
 */
#include "interface/canvas/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

IntImage::Bounds shapeRectangle(FloatPoint a, FloatPoint b, bool square) {
  int w = static_cast<int>(std::fabs(a.x - b.x) + 0.5f);
  int h = static_cast<int>(std::fabs(a.y - b.y) + 0.5f);
  // Example: w 10 and h 7 give (17) * 0.5 = 8.5, truncated to 8 on both axes.
  if (square) w = h = static_cast<int>((w + h) * 0.5);
  int x = static_cast<int>(a.x + 0.5f);
  int y = static_cast<int>(a.y + 0.5f);
  // Example: a.x 10.2, b.x 3.9 gives w = trunc(6.8) = 6 and x = trunc(10.7) = 10, moved to 4.
  if (a.x > b.x) x -= w;
  if (a.y > b.y) y -= h;
  return {x, y, w, h};
}

IntImage::Bounds shapeDiscBox(int cx, int cy, float r, int width, int height) {
  const float x0 = std::trunc(static_cast<float>(cx) - r);
  const float x1 = std::trunc(static_cast<float>(cx) + r);
  const float y0 = std::trunc(static_cast<float>(cy) - r);
  const float y1 = std::trunc(static_cast<float>(cy) + r);
  // Written as a negated test so a NaN r, which makes every comparison false, also returns the
  // empty box; a negative r fails x0 <= x1.
  if (!(x0 < width && x1 >= 0.0f && y0 < height && y1 >= 0.0f && x0 <= x1 && y0 <= y1))
    return {};
  const int xs = x0 < 0.0f ? 0 : static_cast<int>(x0);
  // Example: cx 5, r 2.5, width 6 gives x0 = 2 and x1 = trunc(7.5) = 7, clipped to 5, so the width
  // is 5 - 2 + 1 = 4.
  const int xe = static_cast<int>(std::min<double>(x1, width - 1));
  const int ys = y0 < 0.0f ? 0 : static_cast<int>(y0);
  const int ye = static_cast<int>(std::min<double>(y1, height - 1));
  return {xs, ys, xe - xs + 1, ye - ys + 1};
}

IntImage::Bounds clippedToImage(const IntImage::Bounds& box, int width, int height) {
  // In 64 bits: x + w may pass int32.
  const long long x0 = std::max<long long>(box.x, 0);
  const long long y0 = std::max<long long>(box.y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(box.x) + box.width, width);
  const long long y1 = std::min<long long>(static_cast<long long>(box.y) + box.height, height);
  // A box of zero or negative size is empty even when its clipped range would not be.
  if (box.width <= 0 || box.height <= 0 || x0 >= x1 || y0 >= y1) return {};
  return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
          static_cast<int32_t>(y1 - y0)};
}

IntImage::Bounds unitedBoxes(const IntImage::Bounds& a, const IntImage::Bounds& b) {
  // An empty box is checked first so that its position never widens the union.
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}
