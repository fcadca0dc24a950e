/*
 * Pure geometry for the transform tool. transformBoxesOf gives a layer's box and content box.
 * computeTransformOverlay maps those boxes and the pivot into fifteen canvas points, and
 * scaleForHandle reads those points back to turn a handle drag into scales and an anchor. The
 * remaining functions cover rotation drags, 15-degree snapping, the Shift lock and descendant
 * scale weights. No function keeps state between calls.
 */
#include "interface/canvas/TransformToolGeometry.h"

#include <cmath>

#include "document/LayerTree.h"

namespace {

bool samePoint3(const Float3& a, const Float3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The first flag makes the first point seed both ends, so the starting point box never enters the
// result; fmin and fmax return the other argument when one is NaN.
void grow(Float3& lo, Float3& hi, const MatrixPoint& p, bool first) {
  if (first) {
    lo = hi = Float3{p.x, p.y, p.z};
    return;
  }
  lo = Float3{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
  hi = Float3{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
}

}  // namespace

TransformBoxes transformBoxesOf(const DocumentLayer* layer, bool isMaster) {
  TransformBoxes b;
  b.boxMin = layer->getImageOrigin();
  b.boxMax = layer->getImageSize();
  if (!isMaster && samePoint3(b.boxMin, b.boxMax)) {
    // A layer without an image of its own (a group): the box of what lies
    // below it, seen in its own image coordinates.
    MatrixOld toImage = layer->matrixAtFrame(-1);
    // When the group's matrix is singular, the box stays the single point.
    if (toImage.invert()) {
      const GrowArray<DocumentLayer*> all =
          collectLayerAndDescendants(const_cast<DocumentLayer*>(layer));
      bool first = true;
      // Index 0 is skipped, so the group's own point box is never grown in.
      for (int i = 1; i < all.count; ++i) {
        const Float3 o = all[i]->getImageOrigin();
        const Float3 s = all[i]->getImageSize();
        if (samePoint3(o, s)) continue;
        const MatrixOld toDocument = all[i]->matrixAtFrame(-1);
        // The two mixed corners take z 0, while the origin and size corners keep their own z.
        const float corners[4][3] = {{o.x, o.y, o.z}, {s.x, s.y, s.z}, {s.x, o.y, 0.0f},
                                     {o.x, s.y, 0.0f}};
        for (const auto& c : corners) {
          const MatrixPoint d = toDocument.mapPoint(c[0], c[1], c[2]);
          grow(b.boxMin, b.boxMax, toImage.mapPoint(d.x, d.y, d.z), first);
          first = false;
        }
      }
    }
  }
  const Float3 lo = layer->getContentMin();
  const Float3 hi = layer->getContentMax();
  // The content box needs a positive width and height; a flat or NaN range falls back to the layer
  // box.
  if (lo.x < hi.x && lo.y < hi.y) {
    b.contentMin = lo;
    b.contentMax = hi;
  } else {
    b.contentMin = b.boxMin;
    b.contentMax = b.boxMax;
  }
  // A box with only a width or only a height is still valid; NaN sizes give false.
  b.valid = b.boxMax.x - b.boxMin.x > 0.0f || b.boxMax.y - b.boxMin.y > 0.0f;
  return b;
}

bool computeTransformOverlay(const DocumentLayer* layer, bool isMaster, const MatrixOld& view,
                             float stalkLength, CanvasPoint* points) {
  const TransformBoxes b = transformBoxesOf(layer, isMaster);
  const DocumentLayerBase::Pivot pivot = layer->pivotInForce();
  const Float3 &lo = b.contentMin, &hi = b.contentMax;
  const float midX = (lo.x + hi.x) / 2.0f;
  const float midY = (lo.y + hi.y) / 2.0f;
  float image[kTransformOverlayPointCount][2];
  auto set = [&image](int i, float x, float y) {
    image[i][0] = x;
    image[i][1] = y;
  };
  set(kBoxTopLeft, b.boxMin.x, b.boxMin.y);
  set(kBoxTopRight, b.boxMax.x, b.boxMin.y);
  set(kBoxBottomRight, b.boxMax.x, b.boxMax.y);
  set(kBoxBottomLeft, b.boxMin.x, b.boxMax.y);
  set(kPivotPoint, pivot.x, pivot.y);
  set(kStalkBase, midX, lo.y);
  set(kRotationHandle, midX, lo.y - stalkLength);
  set(kContentTopLeft, lo.x, lo.y);
  set(kContentTopRight, hi.x, lo.y);
  set(kContentBottomLeft, lo.x, hi.y);
  set(kContentBottomRight, hi.x, hi.y);
  set(kMidLeft, lo.x, midY);
  set(kMidRight, hi.x, midY);
  set(kMidTop, midX, lo.y);
  set(kMidBottom, midX, hi.y);
  MatrixOld toCanvas = view;
  toCanvas.multiply(layer->matrixAtFrame(-1));
  for (int i = 0; i < kTransformOverlayPointCount; ++i) {
    const MatrixPoint p = toCanvas.mapPoint(image[i][0], image[i][1], 0.0f);
    points[i] = CanvasPoint{p.x, p.y};
  }
  // The stalk keeps its on-screen length at every zoom and points away from
  // the content's top edge at every rotation.
  points[kRotationHandle] =
      pointAtDistance(points[kStalkBase], points[kRotationHandle], stalkLength);
  return b.valid;
}

CanvasPoint pointAtDistance(const CanvasPoint& base, const CanvasPoint& toward, float distance) {
  const double dx = double(toward.x) - double(base.x);
  const double dy = double(toward.y) - double(base.y);
  const double length = std::sqrt(dx * dx + dy * dy);
  // Example: base (0, 0), toward (3, 4), distance 10 gives length 5, k = 2 and the point (6, 8). A
  // zero, NaN or infinite length returns toward unchanged.
  if (!(length > 0.0) || !std::isfinite(length)) return toward;
  const double k = double(distance) / length;
  return CanvasPoint{float(double(base.x) + dx * k), float(double(base.y) + dy * k)};
}

float canvasDistance(const CanvasPoint& a, const CanvasPoint& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

bool scaleForHandle(int handle, const CanvasPoint& p, const CanvasPoint* points, float unitWidth,
                    float unitHeight, float scaleX, float scaleY, const Float3& contentMin,
                    const Float3& contentMax, bool bothAxes, HandleScale* out) {
  const Float3 &lo = contentMin, &hi = contentMax;
  const float midX = (lo.x + hi.x) / 2.0f;
  const float midY = (lo.y + hi.y) / 2.0f;
  // Example: p 200 canvas pixels from the opposite handle with unitWidth 100 gives sx 2. The
  // distance has no sign, so a drag past the opposite handle still gives a positive scale.
  auto across = [&](int opposite) { return canvasDistance(p, points[opposite]) / unitWidth; };
  auto down = [&](int opposite) { return canvasDistance(p, points[opposite]) / unitHeight; };
  HandleScale r;
  r.sx = scaleX;
  r.sy = scaleY;
  auto anchor = [&r](float x, float y, float z) {
    r.anchor[0] = x;
    r.anchor[1] = y;
    r.anchor[2] = z;
  };
  switch (handle) {
    case kContentTopLeft:
      r.sx = across(kContentTopRight);
      r.sy = down(kContentBottomLeft);
      anchor(hi.x, hi.y, hi.z);
      break;
    case kContentTopRight:
      r.sx = across(kContentTopLeft);
      r.sy = down(kContentBottomRight);
      anchor(lo.x, hi.y, 0.0f);
      break;
    case kContentBottomRight:
      r.sx = across(kContentBottomLeft);
      r.sy = down(kContentTopRight);
      anchor(lo.x, lo.y, lo.z);
      break;
    case kContentBottomLeft:
      r.sx = across(kContentBottomRight);
      r.sy = down(kContentTopLeft);
      anchor(hi.x, lo.y, 0.0f);
      break;
    case kMidRight:
      r.sx = across(kMidLeft);
      anchor(lo.x, midY, lo.z);
      break;
    case kMidLeft:
      r.sx = across(kMidRight);
      anchor(hi.x, midY, hi.z);
      break;
    case kMidTop:
      r.sy = down(kMidBottom);
      anchor(midX, hi.y, hi.z);
      break;
    case kMidBottom:
      r.sy = down(kMidTop);
      anchor(midX, lo.y, lo.z);
      break;
    default:
      return false;
  }
  // Example: sx 2 and sy 1 both become 1.5.
  if (bothAxes) r.sx = r.sy = (r.sx + r.sy) / 2.0f;
  *out = r;
  return true;
}

double descendantScaleWeight(float layerRotation, float descendantRotation) {
  // Example: 30 and 150 give a difference of 120, which becomes |180 - 120| = 60 and a weight of 1
  // - 60 / 90 = 1/3. 10 and 370 give 360, reduced by fmod to 0, for a weight of 1.
  double diff = std::fabs(double(layerRotation) - double(descendantRotation));
  diff = std::fmod(diff, 360.0);
  if (diff > 180.0) diff = 360.0 - diff;
  if (diff > 90.0) diff = std::fabs(180.0 - diff);
  return 1.0 - diff / 90.0;
}

bool rotationSweep(const CanvasPoint& pc, const QPoint& press, const QPoint& p, float* degrees,
                   bool* unchanged) {
  float ax = float(press.x()) - pc.x, ay = float(press.y()) - pc.y;
  float bx = float(p.x()) - pc.x, by = float(p.y()) - pc.y;
  const float la = std::sqrt(ax * ax + ay * ay);
  const float lb = std::sqrt(bx * bx + by * by);
  // Both lengths are checked before the divisions below, so a position on the pivot never yields a
  // NaN direction.
  if (!(la > 0.0f) || !(lb > 0.0f) || !std::isfinite(la) || !std::isfinite(lb)) return false;
  ax /= la;
  ay /= la;
  bx /= lb;
  by /= lb;
  *unchanged = ax == bx && ay == by;
  // The difference of two atan2 values lies in (-360, 360) degrees once converted; it is not
  // reduced to a half turn, so a drag across the negative x axis comes out near plus or minus 360.
  const float turn = std::atan2(by, bx) - std::atan2(ay, ax);
  *degrees = *unchanged ? 0.0f : float(double(turn) * 57.29577951308232);
  return std::isfinite(*degrees);
}

// 0.06666667 is 1/15, and std::round takes halves away from zero. Example: 22.5 gives 1.5, which
// rounds to 2 for 30; 7.4 gives 0.
float snappedRotation(float r) { return std::round(r * 0.06666667f) * 15.0f; }

void lockedOffset(float nowX, float nowY, float startX, float startY, float* x, float* y) {
  // When the moves across and down are equal, the vertical branch is taken, keeping the start
  // column.
  if (std::fabs(nowX - startX) > std::fabs(nowY - startY)) {
    *x = nowX;
    *y = startY;
  } else {
    *x = startX;
    *y = nowY;
  }
}
