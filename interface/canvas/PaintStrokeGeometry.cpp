/*
 * Turns pointer and keyboard input into paint-tool decisions, and stroke points into extents. The
 * modifier flags feed strokeBrushType, and pointer positions feed line snapping. The stroke points
 * feed the tile-offset range, the clipped write box and the whole-image test. The last two map
 * points and radii through brushPointInImage and brushRadiusInImage, so their answers agree with
 * the pixels the brush actually writes. No state is kept between calls.
 */
#include "interface/canvas/PaintStrokeGeometry.h"

#include <algorithm>
#include <cmath>

#include "interface/canvas/PaintBrushBasic.h"

PaintModifierFlags paintModifierFlags(Qt::KeyboardModifiers modifiers) {
  PaintModifierFlags flags;
  const bool shift = modifiers & Qt::ShiftModifier;
  // An exact comparison: Control with Shift falls through to the fill test, and Control with Alt
  // alone sets nothing.
  if (modifiers == Qt::ControlModifier) {
    flags.mask = true;
  } else if (shift && (modifiers & Qt::AltModifier)) {
    flags.erase = true;
  } else if (shift && (modifiers & Qt::ControlModifier)) {
    flags.fill = true;
  }
  return flags;
}

// The fill flag is not consulted here, and an erase tool comes back unchanged.
int32_t strokeBrushType(int32_t toolType, const PaintModifierFlags& flags) {
  if (toolType == BRUSH_PAINT) {
    if (flags.mask) return BRUSH_MASKED;
    if (flags.erase) return BRUSH_ERASE;
  } else if (toolType == BRUSH_MASKED && flags.erase) {
    return BRUSH_ERASE;
  }
  return toolType;
}

float pencilStrokeRadius(int32_t width, int32_t pixelWidth) {
  const float half = pixelWidth == width ? 0.5f : 0.55f;
  return half * float(width) / float(pixelWidth);
}

bool isAnchorPress(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  return buttons == Qt::RightButton ||
         (buttons == Qt::LeftButton && modifiers == Qt::MetaModifier);
}

FloatPoint snappedLineEnd(FloatPoint anchor, FloatPoint p) {
  const float dx = p.x - anchor.x;
  const float dy = p.y - anchor.y;
  const float s = std::fabs(dx / dy);
  if (s > 1.5f) return {p.x, anchor.y};
  // s is widened to double for this test. A trace: dx = -3, dy = 4 gives s = 0.75, so the line is
  // diagonal with L = trunc(3.5 + 0.5) = 4, ending at anchor + (-4, 4).
  if (s < 0.6666666666666666) return {anchor.x, p.y};
  // Also 0 / 0 (p on the anchor): NaN fails both tests and L is 0.
  const double length =
      std::trunc((double(std::fabs(dx)) + double(std::fabs(dy))) * 0.5 + 0.5);
  return {float(double(anchor.x) + std::copysign(length, double(dx))),
          float(double(anchor.y) + std::copysign(length, double(dy)))};
}

float wheelBrushRadius(float radius, float delta) { return radius * (1.0f + 0.0007f * delta); }

namespace {

// ceil(v / size) - 1 as an offset within the limits; not finite gives 0.
int32_t tileBound(float v, float size) {
  // For example, v = 250 and size = 100 give ceil(2.5) - 1 = 2, while v = 200 gives 1.
  const float t = std::ceil(v / size) - 1.0f;
  if (!std::isfinite(t)) return 0;
  // Clamped while still a float, because converting an out-of-range float to int32 is undefined.
  return int32_t(std::clamp(t, -float(kMaxTileOffset), float(kMaxTileOffset)));
}

// The offsets along one axis, from the x (or, with y, the y) coordinates of
// the points.
void axisOffsets(const FloatPoint* points, int count, bool y, float reach, float size,
                 int32_t* lo, int32_t* hi) {
  *lo = 0;
  *hi = 0;
  for (int k = 0; k < count; ++k) {
    const float v = y ? points[k].y : points[k].x;
    const int32_t a = tileBound(v - reach, size);
    const int32_t b = tileBound(v + reach, size);
    // The first point seeds lo and hi, so the range need not include 0. For example, x = 150, R =
    // 10 and W = 100 give i0 = i1 = 1.
    if (k == 0) {
      *lo = std::min(a, b);
      *hi = std::max(a, b);
    } else {
      *lo = std::min(*lo, std::min(a, b));
      *hi = std::max(*hi, std::max(a, b));
    }
  }
}

}  // namespace

TileOffsets tileOffsetsOf(const FloatPoint* points, int count, float reach, float width,
                          float height, int32_t tileMode) {
  TileOffsets t;
  if (count <= 0) return t;
  // Only modes 1, 2 and 3 tile; any other value leaves both axes at offset 0.
  if (tileMode == 1 || tileMode == 3) axisOffsets(points, count, false, reach, width, &t.i0, &t.i1);
  if (tileMode == 2 || tileMode == 3) axisOffsets(points, count, true, reach, height, &t.j0, &t.j1);
  return t;
}

IntImage::Bounds strokeReachInImage(const FloatPoint* points, int count, float radius,
                                    const MatrixOld* matrix, int width, int height) {
  if (count <= 0 || width <= 0 || height <= 0) return {};
  const float r = brushRadiusInImage(matrix, radius);
  if (!std::isfinite(r)) return {};
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (int k = 0; k < count; ++k) {
    const BrushImagePoint p = brushPointInImage(matrix, points[k].x, points[k].y);
    // One unmappable point empties the whole box rather than being skipped.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    const double fx = std::floor(double(p.x)), fy = std::floor(double(p.y));
    x0 = k == 0 ? fx : std::min(x0, fx);
    x1 = k == 0 ? fx : std::max(x1, fx);
    y0 = k == 0 ? fy : std::min(y0, fy);
    y1 = k == 0 ? fy : std::max(y1, fy);
  }
  // fabs because the matrix scale can make r negative. Example: one point floored to (10, 5) with
  // r = 3 gives a margin of 5. The box is then columns 5..15 and rows 0..10, so its bounds are {5,
  // 0, 11, 11}.
  const double margin = std::fabs(double(r)) + 2.0;
  const double left = std::max(std::floor(x0 - margin), 0.0);
  const double right = std::min(std::ceil(x1 + margin), width - 1.0);
  const double top = std::max(std::floor(y0 - margin), 0.0);
  const double bottom = std::min(std::ceil(y1 + margin), height - 1.0);
  if (left > right || top > bottom) return {};
  // Safe to convert: after clamping, each side lies within 0 .. size - 1, because a left beyond
  // the image already failed the test above.
  return {int32_t(left), int32_t(top), int32_t(right - left) + 1, int32_t(bottom - top) + 1};
}

bool dabCoversImage(FloatPoint point, float radius, const MatrixOld* matrix, int width,
                    int height) {
  if (width <= 0 || height <= 0) return false;
  const float r = brushRadiusInImage(matrix, radius);
  const BrushImagePoint p = brushPointInImage(matrix, point.x, point.y);
  if (!std::isfinite(r) || !std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  // Example: r = 10.9 gives an inner radius of 8, and any r below 3 gives 0 or less.
  const double inner = std::trunc(double(r)) - 2.0;
  if (inner <= 0.0) return false;
  const double cx = std::floor(double(p.x)), cy = std::floor(double(p.y));
  // The farthest corner along each axis. In a 100 x 50 image centred at (50, 20), dx = 50 and dy =
  // 29, so 3341 must fit within inner squared. That needs an inner radius of 58, which means
  // trunc(r) = 60.
  const double dx = std::max(std::fabs(cx), std::fabs(width - 1.0 - cx));
  const double dy = std::max(std::fabs(cy), std::fabs(height - 1.0 - cy));
  return dx * dx + dy * dy <= inner * inner;
}
