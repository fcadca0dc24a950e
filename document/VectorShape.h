#pragma once

#include <cstdint>
#include <vector>

#include "std_core/DoubleColor.h"
#include "std_core/FloatPoint.h"

// The content of a vector frame: curves of cubic Bezier segments drawn
// together as one shape, with a fill and a one-pixel stroke.

// A position in frame-image coordinates.
using VectorPoint = FloatPoint;

// One node of a curve. The handles are absolute positions; a handle equal to
// pos is absent. continuity is the handle mode for editing (0 sharp,
// 1 smooth); drawing ignores it.
struct VectorNode {
  VectorPoint pos;
  VectorPoint inHandle;   // control point towards the previous node
  VectorPoint outHandle;  // control point towards the next node
  uint32_t continuity = 0;
};

// A curve of n nodes has the segments k -> k + 1 (pos_k, outHandle_k,
// inHandle_k+1, pos_k+1) for k = 0 .. n - 2 and, when closed with n >= 2,
// the segment from the last node back to node 0.
struct VectorCurve {
  std::vector<VectorNode> nodes;
  bool isClosed = false;
};

struct VectorShape {
  std::vector<VectorCurve> curves;
  bool isFilled = true;
  bool hasStroke = true;
  float strokeWidth = 1.0f;  // kept for the files; the stroke is always one pixel
  float opacity = 1.0f;      // applied to a filled shape's pixels
  float miterLimit = 0.0f;
  int32_t fillRule = 1;      // 1 even-odd, 0 non-zero winding
  DoubleColor strokeColor{1.0, 0.0, 0.0, 1.0};
  DoubleColor fillColor{1.0, 1.0, 1.0, 1.0};

  // Every field compared with plain float equality: the curves (node counts,
  // then each node's positions and continuity, then the closed flag), the
  // flags and numbers, then both colours.
  bool operator==(const VectorShape& o) const;
  bool operator!=(const VectorShape& o) const { return !(*this == o); }
};

// The point at t of the cubic segment p0, p1, p2, p3, by repeated linear
// interpolation in single precision with u = 1 - t:
//   a = p0 u + p1 t, b = p1 u + p2 t, c = p2 u + p3 t,
//   d = a u + b t, e = b u + c t, point = d u + e t.
// Bounds and the one-pixel stroke both sample curves through this, so they
// agree to the bit.
inline VectorPoint cubicPointAt(const VectorPoint& p0, const VectorPoint& p1,
                                const VectorPoint& p2, const VectorPoint& p3, float t) {
  const float u = 1.0f - t;
  auto lerp = [u, t](const VectorPoint& p, const VectorPoint& q) {
    return VectorPoint{p.x * u + q.x * t, p.y * u + q.y * t};
  };
  const VectorPoint a = lerp(p0, p1);
  const VectorPoint b = lerp(p1, p2);
  const VectorPoint c = lerp(p2, p3);
  const VectorPoint d = lerp(a, b);
  const VectorPoint e = lerp(b, c);
  return lerp(d, e);
}
