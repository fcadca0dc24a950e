#pragma once

#include <QPoint>
#include <QRect>
#include <cmath>

#include "std_core/GrowArray.h"

// A point in canvas (widget) coordinates, as the tools keep their outlines
// and handles.
struct CanvasPoint {
  float x = 0.0f;
  float y = 0.0f;
};

inline bool isFinitePoint(const CanvasPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The point with each coordinate truncated towards zero, as lines are drawn.
// Coordinates are first limited to +-2^30 (far outside any widget), so a
// huge, infinite or NaN coordinate (NaN becomes 0) never reaches the integer
// conversion out of range.
inline QPoint truncatedPoint(const CanvasPoint& p) {
  auto limited = [](float v) {
    constexpr float kLimit = 1073741824.0f;
    if (!(v > -kLimit)) return v != v ? 0 : -int(kLimit);
    if (!(v < kLimit)) return int(kLimit);
    return int(v);
  };
  return QPoint(limited(p.x), limited(p.y));
}

// The pixels a drawing of the points may touch: their bounding box widened by
// `margin` on every side, clipped to `area`; empty without points. Points
// that are not finite widen it to all of `area`.
inline QRect canvasPointsBounds(const CanvasPoint* points, int count, float margin,
                                const QRect& area) {
  if (count <= 0) return QRect();
  float x0 = points[0].x, x1 = points[0].x, y0 = points[0].y, y1 = points[0].y;
  for (int i = 0; i < count; ++i) {
    if (!isFinitePoint(points[i])) return area;
    x0 = std::fmin(x0, points[i].x);
    x1 = std::fmax(x1, points[i].x);
    y0 = std::fmin(y0, points[i].y);
    y1 = std::fmax(y1, points[i].y);
  }
  const QRectF box(QPointF(x0 - margin, y0 - margin), QPointF(x1 + margin, y1 + margin));
  return box.intersected(QRectF(area)).toAlignedRect();
}

inline QRect canvasPointsBounds(const GrowArray<CanvasPoint>& points, float margin,
                                const QRect& area) {
  return canvasPointsBounds(points.data, points.count, margin, area);
}
