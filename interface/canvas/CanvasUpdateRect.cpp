/*
 * Scales the changed output box into document units, maps its four corners through the view, and
 * returns their bounding box rounded outward and widened by one pixel on every side.
 */
#include "interface/canvas/CanvasUpdateRect.h"

#include <algorithm>
#include <cmath>

bool widgetRectOfOutputChange(const PixelRect& changed, int outWidth, int outHeight,
                              int docWidth, int docHeight, const MatrixOld& view, QRect* rect) {
  *rect = QRect();
  if (changed.empty()) return true;
  if (outWidth <= 0 || outHeight <= 0 || docWidth <= 0 || docHeight <= 0) return false;
  // Document units per output pixel: a 100-pixel-wide document rendered 50 pixels wide gives sx =
  // 2, so output column 3 starts at document x 6.
  const double sx = double(docWidth) / outWidth, sy = double(docHeight) / outHeight;
  const double xs[2] = {changed.x0 * sx, changed.x1 * sx};
  const double ys[2] = {changed.y0 * sy, changed.y1 * sy};
  const float* m = view.m;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (double x : xs)
    for (double y : ys) {
      // Only elements 0, 1, 4, 5, 12 and 13 of the view enter: z counts as 0 and nothing is
      // divided by w.
      const double wx = double(m[0]) * x + double(m[4]) * y + double(m[12]);
      const double wy = double(m[1]) * x + double(m[5]) * y + double(m[13]);
      left = std::min(left, wx);
      right = std::max(right, wx);
      top = std::min(top, wy);
      bottom = std::max(bottom, wy);
    }
  // A NaN or infinite corner cannot be clamped into a meaningful int, so the caller repaints
  // everything.
  if (!(std::isfinite(left) && std::isfinite(right) && std::isfinite(top) &&
        std::isfinite(bottom)))
    return false;
  // Far outside any widget: keep the numbers inside int.
  const double limit = double(1 << 29);
  auto clampToInt = [limit](double v) { return int(std::clamp(v, -limit, limit)); };
  // With right = 10.2, ceil gives 11 and the widening 12; QRect's inclusive right edge is then 11.
  const int x0 = clampToInt(std::floor(left)) - 1, y0 = clampToInt(std::floor(top)) - 1;
  const int x1 = clampToInt(std::ceil(right)) + 1, y1 = clampToInt(std::ceil(bottom)) + 1;
  *rect = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
  return true;
}
