#include "document/render/VectorShapeRasterizer.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"
#include "std_core/IntImageDrawing.h"
#include "std_core/StoreSample.h"

namespace {

// Coordinates are clamped to this before any conversion to int, so floors
// and line walks stay defined and every line lists at most 2^21 + 1 pixels.
constexpr float kCoordinateLimit = 1048576.0f;
// The most points one curved segment of a stroke is cut into.
constexpr int kMaxCurveSteps = 65536;
// The largest side of one painted tile of fill coverage, well inside Qt's
// image-size and raster-coordinate limits.
constexpr int kPaintTile = 8192;
// Stroke pixels and fill pixels are at most this far outside the points'
// bounding box (the outline adds one pixel around the fill).
constexpr int kBoxMargin = 2;

using Pixel = std::array<uint8_t, 4>;

float clampCoordinate(float v) {
  return v < -kCoordinateLimit ? -kCoordinateLimit : (v > kCoordinateLimit ? kCoordinateLimit : v);
}

// trunc(component x 255) of each channel, through the one conversion of
// computed values into 8-bit samples.
Pixel colorBytes(const DoubleColor& c) {
  return {qb::storeByte(c.r * 255.0), qb::storeByte(c.g * 255.0), qb::storeByte(c.b * 255.0),
          qb::storeByte(c.a * 255.0)};
}

// An inclusive rectangle of pixels.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

// The curves of one shape as they are drawn: curves with a non-finite
// coordinate left out, every coordinate clamped; `closed` only with two or
// more nodes.
struct DrawnCurve {
  std::vector<VectorNode> nodes;
  bool closed = false;
};

bool finite(const VectorPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

VectorPoint clamped(const VectorPoint& p) {
  return {clampCoordinate(p.x), clampCoordinate(p.y)};
}

std::vector<DrawnCurve> drawnCurves(const VectorShape& shape) {
  std::vector<DrawnCurve> out;
  for (const VectorCurve& curve : shape.curves) {
    bool ok = true;
    for (const VectorNode& n : curve.nodes)
      ok = ok && finite(n.pos) && finite(n.inHandle) && finite(n.outHandle);
    if (!ok) continue;
    DrawnCurve d;
    d.closed = curve.isClosed && curve.nodes.size() >= 2;
    d.nodes = curve.nodes;
    for (VectorNode& n : d.nodes) {
      n.pos = clamped(n.pos);
      n.inHandle = clamped(n.inHandle);
      n.outHandle = clamped(n.outHandle);
    }
    out.push_back(std::move(d));
  }
  return out;
}

int floorToInt(float v) { return static_cast<int>(std::floor(v)); }

// Every pixel the shape can touch: the control points' bounding box (curves
// stay inside their control polygon) grown by kBoxMargin, clipped to the
// image. Empty when nothing is drawn inside the image.
PixelBox shapeBox(const std::vector<DrawnCurve>& curves, int width, int height) {
  float minX = kCoordinateLimit, minY = kCoordinateLimit;
  float maxX = -kCoordinateLimit, maxY = -kCoordinateLimit;
  bool any = false;
  for (const DrawnCurve& c : curves) {
    for (const VectorNode& n : c.nodes) {
      for (const VectorPoint* p : {&n.pos, &n.inHandle, &n.outHandle}) {
        minX = std::min(minX, p->x);
        minY = std::min(minY, p->y);
        maxX = std::max(maxX, p->x);
        maxY = std::max(maxY, p->y);
        any = true;
      }
    }
  }
  PixelBox box;
  if (!any) return box;
  box.x0 = std::max(floorToInt(minX) - kBoxMargin, 0);
  box.y0 = std::max(floorToInt(minY) - kBoxMargin, 0);
  box.x1 = std::min(floorToInt(maxX) + kBoxMargin, width - 1);
  box.y1 = std::min(floorToInt(maxY) + kBoxMargin, height - 1);
  return box;
}

// ---- One-pixel stroke ------------------------------------------------------------

// Takes a curve's pixels one at a time and hands on those that survive:
// consecutive duplicates go, and so does the inside pixel of every L-shaped
// step. With k the last pixel handed on and n the next pixel, a pixel p other
// than the first and the last is dropped when
//   (p.x == k.x and p.y == n.y) or (p.y == k.y and p.x == n.x),
// so the decision needs one pixel of look-ahead and nothing else: the pixel
// list of a curve is never stored.
template <typename Sink>
class PixelThinner {
 public:
  explicit PixelThinner(Sink& sink) : sink_(sink) {}

  void push(int x, int y) {
    if (hasPending_ && x == pendingX_ && y == pendingY_) return;
    if (hasPending_) {
      const bool drop = !pendingIsFirst_ && ((pendingX_ == keptX_ && pendingY_ == y) ||
                                             (pendingY_ == keptY_ && pendingX_ == x));
      if (!drop) keep(pendingX_, pendingY_);
      pendingIsFirst_ = false;
    } else {
      pendingIsFirst_ = true;
    }
    pendingX_ = x;
    pendingY_ = y;
    hasPending_ = true;
  }

  // Hands on the last pixel; the next push starts a new curve.
  void finish() {
    if (hasPending_) keep(pendingX_, pendingY_);
    hasPending_ = false;
  }

 private:
  void keep(int x, int y) {
    keptX_ = x;
    keptY_ = y;
    sink_(x, y);
  }

  Sink& sink_;
  bool hasPending_ = false;
  bool pendingIsFirst_ = false;
  int pendingX_ = 0, pendingY_ = 0;
  int keptX_ = 0, keptY_ = 0;
};

float length(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

// Whether the handle at h, seen from its node p, points along the unit
// direction d (within the 0.999999 cosine tolerance); a handle on its node
// is aligned.
bool handleAligned(const VectorPoint& p, const VectorPoint& h, float dx, float dy, bool fromEnd) {
  if (h == p) return true;
  const float hx = fromEnd ? p.x - h.x : h.x - p.x;
  const float hy = fromEnd ? p.y - h.y : h.y - p.y;
  return (dx * hx + dy * hy) / length(hx, hy) > 0.999999f;
}

// The pixels of one curve, in order, into the thinner. A segment whose
// handles both lie along it is one line; a curved one is cut into
// max(trunc(L / 2), 3) points (at most kMaxCurveSteps), L being the length
// of the polyline through t = 0, 0.1, .., 0.9 (the last tenth is not
// measured), joined by lines from the start point.
template <typename Thinner>
void strokeCurvePixels(const DrawnCurve& curve, Thinner& out) {
  const size_t n = curve.nodes.size();
  if (n == 0) return;
  auto emitLine = [&out](const VectorPoint& a, const VectorPoint& b) {
    forEachLinePixel(a.x, a.y, b.x, b.y, [&out](int x, int y) { out.push(x, y); });
  };
  out.push(floorToInt(curve.nodes[0].pos.x), floorToInt(curve.nodes[0].pos.y));
  const size_t segments = curve.closed ? n : n - 1;
  for (size_t k = 0; k < segments; ++k) {
    const VectorNode& a = curve.nodes[k];
    const VectorNode& b = curve.nodes[(k + 1) % n];
    const VectorPoint p0 = a.pos, p1 = a.outHandle, p2 = b.inHandle, p3 = b.pos;
    const float len = length(p3.x - p0.x, p3.y - p0.y);
    const float dx = (p3.x - p0.x) / len;
    const float dy = (p3.y - p0.y) / len;
    if (handleAligned(p0, p1, dx, dy, false) && handleAligned(p3, p2, dx, dy, true)) {
      emitLine(p0, p3);
      continue;
    }
    float measured = 0.0f;
    VectorPoint prev = p0;
    for (int i = 1; i <= 9; ++i) {
      const VectorPoint q = cubicPointAt(p0, p1, p2, p3, static_cast<float>(i) * 0.1f);
      measured += length(q.x - prev.x, q.y - prev.y);
      prev = q;
    }
    const float half = measured * 0.5f;
    const int steps =
        half >= static_cast<float>(kMaxCurveSteps) ? kMaxCurveSteps
                                                   : std::max(static_cast<int>(half), 3);
    prev = p0;
    for (int i = 0; i < steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps - 1);
      const VectorPoint q = cubicPointAt(p0, p1, p2, p3, t);
      emitLine(prev, q);
      prev = q;
    }
  }
  out.finish();
}

// ---- Fill coverage ---------------------------------------------------------------

// One path for the whole shape: per curve a move to its first node and one
// cubic per segment; closed curves add the segment back to node 0 and close
// the subpath, open ones are closed implicitly by the fill. Fill rule 0 is
// non-zero winding, any other low byte even-odd.
QPainterPath fillPath(const std::vector<DrawnCurve>& curves, int32_t fillRule) {
  QPainterPath path;
  path.setFillRule((fillRule & 0xFF) == 0 ? Qt::WindingFill : Qt::OddEvenFill);
  auto pt = [](const VectorPoint& p) { return QPointF(p.x, p.y); };
  for (const DrawnCurve& c : curves) {
    const size_t n = c.nodes.size();
    if (n == 0) continue;
    path.moveTo(pt(c.nodes[0].pos));
    for (size_t k = 0; k + 1 < n; ++k)
      path.cubicTo(pt(c.nodes[k].outHandle), pt(c.nodes[k + 1].inHandle), pt(c.nodes[k + 1].pos));
    if (c.closed) {
      path.cubicTo(pt(c.nodes[n - 1].outHandle), pt(c.nodes[0].inHandle), pt(c.nodes[0].pos));
      path.closeSubpath();
    }
  }
  return path;
}

// Antialiased coverage times the fill alpha, one byte per pixel of the box
// (row stride `stride`), painted by Qt's raster engine in tiles of at most
// kPaintTile pixels a side. `coverage` must be zeroed.
void paintCoverage(const QPainterPath& path, uint8_t alpha, const PixelBox& box, int stride,
                   uint8_t* coverage) {
  const QColor paint(0, 0, 0, alpha);
  for (int ty = 0; ty < box.height(); ty += kPaintTile) {
    for (int tx = 0; tx < box.width(); tx += kPaintTile) {
      const int tw = std::min(kPaintTile, box.width() - tx);
      const int th = std::min(kPaintTile, box.height() - ty);
      QImage tile(coverage + static_cast<size_t>(ty) * stride + tx, tw, th, stride,
                  QImage::Format_Alpha8);
      QPainter painter(&tile);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(Qt::NoPen);
      painter.setBrush(paint);
      painter.translate(-static_cast<qreal>(box.x0 + tx), -static_cast<qreal>(box.y0 + ty));
      painter.drawPath(path);
    }
  }
}

// ---- Compositing -----------------------------------------------------------------

void compositeOver(IntImage& work, int x, int y, const Pixel& px) {
  qb::standardOverPixel<qb::StandardRGBA8Traits>(work.data + work.sampleOffset(x, y), px.data());
}

// A small shape in a large image touches a few bytes on each of many rows,
// each likely on a page and a cache line of its own. Asking for them before
// the coverage is painted lets those fetches overlap the painting.
void prefetchSmallBox(const IntImage& work, const PixelBox& box) {
  constexpr int kMaxPrefetchPixels = 1 << 16;
  if (static_cast<int64_t>(box.width()) * box.height() > kMaxPrefetchPixels) return;
  const size_t rowBytes = static_cast<size_t>(box.width()) * 4;
  for (int y = box.y0; y <= box.y1; ++y) {
    const uint8_t* row = work.data + work.sampleOffset(box.x0, y);
    for (size_t i = 0; i < rowBytes; i += 64) __builtin_prefetch(row + i, 1);
    __builtin_prefetch(row + rowBytes - 1, 1);
  }
}

// Scratch buffers kept for every shape of one call.
struct Scratch {
  std::vector<uint8_t> mask;      // fill coverage, then set (1) or not (0)
  std::vector<uint8_t> rowHasSet;
};

// A stroke-only shape: the one-pixel polyline of each curve composited onto
// the image once per pixel (a pixel that several curves pass keeps one
// coat). The shape's opacity does not apply.
void drawStrokeOnly(IntImage& work, const std::vector<DrawnCurve>& curves, const Pixel& stroke,
                    Scratch& scratch) {
  if (stroke[3] == 0) return;
  const PixelBox box = shapeBox(curves, work.width, work.height);
  if (box.empty()) return;
  const bool opaque = stroke[3] == 255;
  if (!opaque) scratch.mask.assign(static_cast<size_t>(box.width()) * box.height(), 0);
  auto write = [&](int x, int y) {
    if (x < box.x0 || x > box.x1 || y < box.y0 || y > box.y1) return;
    if (opaque) {
      std::memcpy(work.data + work.sampleOffset(x, y), stroke.data(), 4);
      return;
    }
    uint8_t& seen = scratch.mask[static_cast<size_t>(y - box.y0) * box.width() + (x - box.x0)];
    if (seen) return;
    seen = 1;
    compositeOver(work, x, y, stroke);
  };
  PixelThinner<decltype(write)> thinner(write);
  for (const DrawnCurve& c : curves) strokeCurvePixels(c, thinner);
}

// A shape with fill (or with neither fill nor stroke): the coverage hardened
// at half the fill alpha, the 4-neighbour outline around it or, when no pixel
// is set, one stroke pixel at the last node; then the shape's opacity and
// the composite onto the image.
void drawFilled(IntImage& work, const VectorShape& shape, const std::vector<DrawnCurve>& curves,
                Scratch& scratch) {
  const PixelBox box = shapeBox(curves, work.width, work.height);
  if (box.empty()) return;
  prefetchSmallBox(work, box);
  const Pixel fill = colorBytes(shape.fillColor);
  const Pixel stroke = colorBytes(shape.strokeColor);
  // A pixel is set when its coverage alpha reaches half the fill alpha, and
  // never at zero coverage (else a fill alpha below 2/255 would set every
  // pixel of the image).
  const int threshold = std::max(fill[3] >> 1, 1);

  const int bw = box.width();
  const int bh = box.height();
  const int stride = (bw + 3) & ~3;
  scratch.mask.assign(static_cast<size_t>(stride) * bh, 0);
  if (shape.isFilled && fill[3] > 0)
    paintCoverage(fillPath(curves, shape.fillRule), fill[3], box, stride, scratch.mask.data());

  uint8_t* mask = scratch.mask.data();
  scratch.rowHasSet.assign(bh, 0);
  qb::parallelForRows(bh, [&](int y) {
    uint8_t* row = mask + static_cast<size_t>(y) * stride;
    uint8_t any = 0;
    for (int x = 0; x < bw; ++x) {
      row[x] = row[x] >= threshold ? 1 : 0;
      any |= row[x];
    }
    scratch.rowHasSet[y] = any;
  });
  const bool anySet =
      std::find(scratch.rowHasSet.begin(), scratch.rowHasSet.end(), 1) != scratch.rowHasSet.end();

  // The three values a pixel of this shape can take before compositing:
  // the fill, the outline (the stroke composited over a cleared pixel) and
  // the lone stroke pixel, with the opacity pass applied to them alike.
  Pixel outline{0, 0, 0, 0};
  qb::standardOverPixel<qb::StandardRGBA8Traits>(outline.data(), stroke.data());
  IntImage values(3, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::memcpy(values.data, fill.data(), 4);
  std::memcpy(values.data + 4, outline.data(), 4);
  std::memcpy(values.data + 8, stroke.data(), 4);
  if (shape.opacity != 1.0f) values.multiplyAlpha(shape.opacity);
  Pixel fillPx, outlinePx, lonePx;
  std::memcpy(fillPx.data(), values.data, 4);
  std::memcpy(outlinePx.data(), values.data + 4, 4);
  std::memcpy(lonePx.data(), values.data + 8, 4);

  if (!anySet) {
    if (!shape.hasStroke) return;
    for (auto c = curves.rbegin(); c != curves.rend(); ++c) {
      if (c->nodes.empty()) continue;
      // Truncated toward zero, as the lone pixel always was.
      const int x = static_cast<int>(c->nodes.back().pos.x);
      const int y = static_cast<int>(c->nodes.back().pos.y);
      if (x >= 0 && x < work.width && y >= 0 && y < work.height) compositeOver(work, x, y, lonePx);
      break;
    }
    return;
  }

  const bool outlined = shape.hasStroke;
  qb::parallelForRows(bh, [&](int y) {
    const uint8_t* row = mask + static_cast<size_t>(y) * stride;
    const uint8_t* above = y > 0 ? row - stride : nullptr;
    const uint8_t* below = y + 1 < bh ? row + stride : nullptr;
    uint8_t* out = work.data + work.sampleOffset(box.x0, box.y0 + y);
    for (int x = 0; x < bw; ++x, out += 4) {
      if (row[x]) {
        qb::standardOverPixel<qb::StandardRGBA8Traits>(out, fillPx.data());
      } else if (outlined && ((x > 0 && row[x - 1]) || (x + 1 < bw && row[x + 1]) ||
                              (above && above[x]) || (below && below[x]))) {
        qb::standardOverPixel<qb::StandardRGBA8Traits>(out, outlinePx.data());
      }
    }
  });
}

}  // namespace

void rasterizeVectorShape(IntImage* target, const std::vector<VectorShape>& shapes) {
  if (!target || !target->data) return;
  const bool direct = target->getPixelFormat() == IntImage::INT_IMG_RGBA &&
                      target->getBitDepth() == IntImage::INT_IMG_8;
  IntImage converted;
  if (!direct) {
    converted = IntImage(target->width, target->height, IntImage::INT_IMG_RGBA,
                         IntImage::INT_IMG_8);
    converted.copyFrom(*target, false, false);
  }
  IntImage& work = direct ? *target : converted;

  Scratch scratch;
  for (const VectorShape& shape : shapes) {
    if (shape.curves.empty()) continue;
    const std::vector<DrawnCurve> curves = drawnCurves(shape);
    if (shape.hasStroke && !shape.isFilled) {
      drawStrokeOnly(work, curves, colorBytes(shape.strokeColor), scratch);
    } else {
      drawFilled(work, shape, curves, scratch);
    }
  }
  if (!direct) target->copyFrom(converted, true, true);
}
