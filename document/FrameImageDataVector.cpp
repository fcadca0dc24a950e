/*
 * Holds one vector shape as a frame image: draw() maps a copy of the shape through the matrix and
 * rasterises it, and createTween() blends nodes and colours between two shapes with matching
 * structure. Bounds come from sampling every curve (curveSampleBounds) and merging the results
 * curve after curve (mergeCurveBounds) in computeBounds().
 */
#include "document/FrameImageDataVector.h"

#include <vector>

#include "document/render/VectorShapeRasterizer.h"

FrameImageDataVector::FrameImageDataVector(const VectorShape& source) : shape(source) {
  computeBounds();
}

FrameImageData* FrameImageDataVector::clone(bool withContent) const {
  if (withContent) return new FrameImageDataVector(shape);
  VectorShape empty;
  empty.isFilled = false;
  FrameImageDataVector* copy = new FrameImageDataVector(empty);
  // The constructor leaves (-1, -1, 0) for a shape without curves; an empty clone replaces that
  // with zeros.
  copy->boundsMin = copy->boundsMax = Float3{};
  return copy;
}

void FrameImageDataVector::draw(IntImage* target, const MatrixOld* matrix) const {
  // The work happens on a one-element copy, so the held shape is never altered by drawing.
  std::vector<VectorShape> list(1, shape);
  for (VectorCurve& curve : list[0].curves) {
    for (VectorNode& node : curve.nodes) {
      if (matrix) {
        for (VectorPoint* p : {&node.pos, &node.inHandle, &node.outHandle}) {
          const MatrixPoint q = matrix->mapPoint(p->x, p->y, 1.0f);
          *p = VectorPoint{q.x, q.y};
        }
      }
      // Every node of the copy is rasterised with continuity 0, whatever the stored shape says.
      node.continuity = 0;
    }
    // A curve with fewer than two nodes is rasterised as open.
    if (curve.nodes.size() < 2) curve.isClosed = false;
  }
  rasterizeVectorShape(target, list);
}

FrameImageData* FrameImageDataVector::createTween(const FrameImageData* other, float t) const {
  if (!other || other->getType() != TYPE_VECTOR) return nullptr;
  const VectorShape& end = static_cast<const FrameImageDataVector*>(other)->shape;
  FrameImageDataVector* r = static_cast<FrameImageDataVector*>(clone(true));
  // When the curve counts or node counts differ, the tween is an unchanged copy of this image.
  if (end.curves.size() != shape.curves.size()) return r;
  for (size_t i = 0; i < shape.curves.size(); ++i)
    if (end.curves[i].nodes.size() != shape.curves[i].nodes.size()) return r;

  const float u = 1.0f - t;
  auto lerp = [u, t](const VectorPoint& a, const VectorPoint& b) {
    // Example: t = 0.25 between (0, 0) and (8, 4) gives (2, 1).
    return VectorPoint{a.x * u + b.x * t, a.y * u + b.y * t};
  };
  for (size_t i = 0; i < shape.curves.size(); ++i) {
    std::vector<VectorNode>& nodes = r->shape.curves[i].nodes;
    const std::vector<VectorNode>& to = end.curves[i].nodes;
    for (size_t k = 0; k < nodes.size(); ++k) {
      nodes[k].inHandle = lerp(nodes[k].inHandle, to[k].inHandle);
      nodes[k].outHandle = lerp(nodes[k].outHandle, to[k].outHandle);
      nodes[k].pos = lerp(nodes[k].pos, to[k].pos);
      // A node keeps its own continuity unless the end node's is 0, in which case it becomes 0.
      if (to[k].continuity == 0) nodes[k].continuity = 0;
    }
  }
  // Colours in double, t widened; also for shapes without curves.
  const double td = t;
  const double ud = 1.0 - td;
  auto mix = [td, ud](const DoubleColor& a, const DoubleColor& b) {
    return DoubleColor(a.r * ud + b.r * td, a.g * ud + b.g * td, a.b * ud + b.b * td,
                       a.a * ud + b.a * td);
  };
  // The colours are blended even when neither shape has curves.
  r->shape.strokeColor = mix(shape.strokeColor, end.strokeColor);
  r->shape.fillColor = mix(shape.fillColor, end.fillColor);
  return r;
}

void curveSampleBounds(const VectorCurve& curve, VectorPoint* minPoint, VectorPoint* maxPoint) {
  const size_t n = curve.nodes.size();
  if (n == 0) return;
  VectorPoint lo = curve.nodes[0].pos;
  VectorPoint hi = lo;
  for (size_t k = 0; k < n; ++k) {
    const VectorNode& a = curve.nodes[k];
    // An open curve's last node has no outgoing segment, so, like a lone node, it samples only its
    // position.
    const bool lone = n == 1 || (k == n - 1 && !curve.isClosed);
    // The modulo makes a closed curve's last node use the segment back to node 0.
    const VectorNode& b = curve.nodes[(k + 1) % n];
    // j runs from 0 to 99, so the samples run from the start of the segment to about its end.
    for (int j = 0; j < 100; ++j) {
      // 0.01010101 is the float nearest 1/99.
      const VectorPoint s =
          lone ? a.pos
               : cubicPointAt(a.pos, a.outHandle, b.inHandle, b.pos,
                              static_cast<float>(j) * 0.01010101f);
      if (s.x < lo.x) lo.x = s.x;
      if (s.y < lo.y) lo.y = s.y;
      if (s.x > hi.x) hi.x = s.x;
      if (s.y > hi.y) hi.y = s.y;
    }
  }
  *minPoint = lo;
  *maxPoint = hi;
}

void mergeCurveBounds(bool* started, const VectorPoint& lo, const VectorPoint& hi,
                      Float3* boundsMin, Float3* boundsMax) {
  // The first curve assigns the bounds outright, so the -1 reset of computeBounds never takes part
  // in a minimum.
  if (!*started) {
    *boundsMin = Float3{lo.x, lo.y, 0.0f};
    *boundsMax = Float3{hi.x, hi.y, 0.0f};
    *started = true;
    return;
  }
  if (lo.x < boundsMin->x) boundsMin->x = lo.x;
  if (lo.y < boundsMin->y) boundsMin->y = lo.y;
  if (hi.x > boundsMax->x) boundsMax->x = hi.x;
  if (hi.y > boundsMax->y) boundsMax->y = hi.y;
}

void FrameImageDataVector::computeBounds() {
  // With no curve that has nodes, the bounds stay (-1, -1, 0).
  boundsMin = boundsMax = Float3{-1.0f, -1.0f, 0.0f};
  bool started = false;
  for (const VectorCurve& curve : shape.curves) {
    // A curve without nodes is skipped and does not start the bounds.
    if (curve.nodes.empty()) continue;
    VectorPoint lo, hi;
    curveSampleBounds(curve, &lo, &hi);
    mergeCurveBounds(&started, lo, hi, &boundsMin, &boundsMax);
  }
}
