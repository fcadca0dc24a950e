#include "interface/canvas/CurveGeometry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "document/DocumentLayersManager.h"

namespace {

float lengthOf(float x, float y) { return std::sqrt(x * x + y * y); }

bool finitePoint(const VectorPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whether segment k of a curve of n nodes exists.
bool segmentExists(const VectorCurve& curve, size_t k) {
  const size_t n = curve.nodes.size();
  return k < n && (k + 1 < n || (curve.isClosed && n >= 2));
}

// The point at t of segment k, or the last node's position where the segment
// does not exist (n >= 1).
VectorPoint segmentPointAt(const VectorCurve& curve, size_t k, float t) {
  const size_t n = curve.nodes.size();
  if (!segmentExists(curve, k)) return curve.nodes[n - 1].pos;
  const VectorNode& a = curve.nodes[k];
  const VectorNode& b = curve.nodes[(k + 1) % n];
  return cubicPointAt(a.pos, a.outHandle, b.inHandle, b.pos, t);
}

float squaredDistance(const VectorPoint& p, const VectorPoint& q) {
  const float dx = p.x - q.x;
  const float dy = p.y - q.y;
  return dx * dx + dy * dy;
}

// The segment index of parameter p, when p names one of a curve of n nodes
// (0 <= floor(p) < n); else n, which names none.
size_t segmentOfParameter(float p, size_t n) {
  if (!(p >= 0.0f) || !(p < static_cast<float>(n))) return n;
  return std::min(static_cast<size_t>(std::floor(p)), n);
}

}  // namespace

VectorPoint curvePointAt(const VectorCurve& curve, float p) {
  const size_t n = curve.nodes.size();
  if (n == 0) return VectorPoint{};
  const size_t k = segmentOfParameter(p, n);
  if (k >= n) return curve.nodes[n - 1].pos;
  const float t = p - std::floor(p);
  return segmentPointAt(curve, k, t);
}

CurveParameterDistance nearestCurvePoint(const VectorCurve& curve, VectorPoint q) {
  const size_t n = curve.nodes.size();
  if (n == 0) return {0.0f, std::numeric_limits<float>::infinity()};
  float best = squaredDistance(curve.nodes[0].pos, q);
  size_t bestK = 0;
  int bestI = 0;
  for (size_t k = 0; k < n; ++k) {
    for (int i = 0; i <= 100; ++i) {
      const float d = squaredDistance(segmentPointAt(curve, k, static_cast<float>(i) * 0.01f), q);
      if (d < best) {
        best = d;
        bestK = k;
        bestI = i;
      }
    }
  }
  float bestT = static_cast<float>(bestI) * 0.01f;
  auto refine = [&](float start) {
    for (int j = 0; j <= 100; ++j) {
      const float t = start + static_cast<float>(j) * 0.0001f;
      if (t > 1.0f) break;
      const float d = squaredDistance(segmentPointAt(curve, bestK, t), q);
      if (d < best) {
        best = d;
        bestT = t;
      }
    }
  };
  const int coarseI = bestI;
  if (coarseI > 0) refine(static_cast<float>(coarseI - 1) * 0.01f);
  refine(static_cast<float>(coarseI) * 0.01f);
  return {static_cast<float>(bestK) + bestT, std::sqrt(best)};
}

CurveBox curveControlBox(const VectorCurve& curve) {
  // A node is seven 32-bit fields, the three points first: one 4-lane load
  // takes (pos, in-handle), one 2-lane load the out-handle. Two nodes per
  // round into separate accumulators halve the dependency chains.
  static_assert(sizeof(VectorNode) == 7 * sizeof(float), "VectorNode is seven packed fields");
  static_assert(offsetof(VectorNode, inHandle) == 2 * sizeof(float), "in-handle after pos");
  static_assert(offsetof(VectorNode, outHandle) == 4 * sizeof(float), "out-handle after in");
  const VectorNode* nodes = curve.nodes.data();
  const size_t n = curve.nodes.size();
  auto four = [](const VectorNode& node) { return _mm_loadu_ps(&node.pos.x); };
  auto two = [](const VectorNode& node) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&node.outHandle)));
  };
  __m128 lo4a = four(nodes[0]), hi4a = lo4a, lo4b = lo4a, hi4b = lo4a;
  __m128 lo2a = two(nodes[0]), hi2a = lo2a, lo2b = lo2a, hi2b = lo2a;
  size_t i = 1;
  for (; i + 1 < n; i += 2) {
    const __m128 a4 = four(nodes[i]), b4 = four(nodes[i + 1]);
    const __m128 a2 = two(nodes[i]), b2 = two(nodes[i + 1]);
    lo4a = _mm_min_ps(lo4a, a4);
    hi4a = _mm_max_ps(hi4a, a4);
    lo4b = _mm_min_ps(lo4b, b4);
    hi4b = _mm_max_ps(hi4b, b4);
    lo2a = _mm_min_ps(lo2a, a2);
    hi2a = _mm_max_ps(hi2a, a2);
    lo2b = _mm_min_ps(lo2b, b2);
    hi2b = _mm_max_ps(hi2b, b2);
  }
  if (i < n) {
    lo4a = _mm_min_ps(lo4a, four(nodes[i]));
    hi4a = _mm_max_ps(hi4a, four(nodes[i]));
    lo2a = _mm_min_ps(lo2a, two(nodes[i]));
    hi2a = _mm_max_ps(hi2a, two(nodes[i]));
  }
  float lo4[4], hi4[4], lo2[4], hi2[4];
  _mm_storeu_ps(lo4, _mm_min_ps(lo4a, lo4b));
  _mm_storeu_ps(hi4, _mm_max_ps(hi4a, hi4b));
  _mm_storeu_ps(lo2, _mm_min_ps(lo2a, lo2b));
  _mm_storeu_ps(hi2, _mm_max_ps(hi2a, hi2b));
  return CurveBox{std::min({lo4[0], lo4[2], lo2[0]}), std::min({lo4[1], lo4[3], lo2[1]}),
                  std::max({hi4[0], hi4[2], hi2[0]}), std::max({hi4[1], hi4[3], hi2[1]})};
}

int splitCurveAt(VectorCurve& curve, float p) {
  const size_t n = curve.nodes.size();
  if (n == 0 || !(p >= 0.0f) || !std::isfinite(p)) return -1;
  VectorNode node;
  node.pos = node.inHandle = node.outHandle = curvePointAt(curve, p);
  node.continuity = 0;
  // floor(p) + 1 saturates at n for any p at or past the last segment.
  const size_t at = p < static_cast<float>(n) ? std::min(n, static_cast<size_t>(std::floor(p)) + 1) : n;
  curve.nodes.insert(curve.nodes.begin() + static_cast<std::ptrdiff_t>(at), node);
  return static_cast<int>(at);
}

void reverseCurve(VectorCurve& curve) {
  std::reverse(curve.nodes.begin(), curve.nodes.end());
  for (VectorNode& node : curve.nodes) std::swap(node.inHandle, node.outHandle);
}

void makeNodeSmooth(VectorNode& node) {
  node.continuity = 1;
  if (node.inHandle == node.pos || node.outHandle == node.pos) return;
  const float ax = node.inHandle.x - node.pos.x, ay = node.inHandle.y - node.pos.y;
  const float bx = node.outHandle.x - node.pos.x, by = node.outHandle.y - node.pos.y;
  const float la = lengthOf(ax, ay);
  const float lb = lengthOf(bx, by);
  // d = b / |b| - a / |a|: perpendicular to the bisector of the two unit
  // directions, so turning both handles onto it moves each by the same angle.
  const float dx = bx / lb - ax / la;
  const float dy = by / lb - ay / la;
  const float ld = lengthOf(dx, dy);
  // Both handles pointing the same way: no direction to lay them on.
  if (!(ld > 0.0f)) return;
  const float ex = dx / ld, ey = dy / ld;
  const VectorPoint in{node.pos.x - la * ex, node.pos.y - la * ey};
  const VectorPoint out{node.pos.x + lb * ex, node.pos.y + lb * ey};
  if (!finitePoint(in) || !finitePoint(out)) return;
  node.inHandle = in;
  node.outHandle = out;
}

namespace {

// handle := h; the opposite handle of a smooth node turns to point away from
// h at its own length.
void setHandleKeepingOpposite(VectorNode& node, VectorPoint& handle, VectorPoint& opposite,
                              VectorPoint h) {
  handle = h;
  if (node.continuity != 1 || opposite == node.pos || h == node.pos) return;
  const float ox = opposite.x - node.pos.x, oy = opposite.y - node.pos.y;
  const float hx = node.pos.x - h.x, hy = node.pos.y - h.y;
  const float lo = lengthOf(ox, oy);
  const float lh = lengthOf(hx, hy);
  opposite = VectorPoint{node.pos.x + hx * lo / lh, node.pos.y + hy * lo / lh};
}

}  // namespace

void setNodeInHandle(VectorNode& node, VectorPoint h) {
  setHandleKeepingOpposite(node, node.inHandle, node.outHandle, h);
}

void setNodeOutHandle(VectorNode& node, VectorPoint h) {
  setHandleKeepingOpposite(node, node.outHandle, node.inHandle, h);
}

VectorPoint mirrorHandle(const VectorNode& node, VectorPoint h) {
  return VectorPoint{2.0f * node.pos.x - h.x, 2.0f * node.pos.y - h.y};
}

void snapAngle15(VectorPoint& v) {
  if (v.x == 0.0f && v.y == 0.0f) return;
  const float degrees = std::atan2(v.y, v.x) * 57.295779513082195f;
  // a / 15 rounded half away from zero.
  const float steps =
      std::trunc(degrees > 0.0f ? degrees * 0.06666667f + 0.5f : degrees * 0.06666667f - 0.5f);
  const float radians = 15.0f * steps * 0.017453292519943334f;
  const float length = lengthOf(v.x, v.y);
  v = VectorPoint{length * std::cos(radians), length * std::sin(radians)};
}

VectorPoint snapToPixelCentre(VectorPoint p, const MatrixOld& layerMatrix,
                              const DocumentLayersManager& document) {
  MatrixOld back = layerMatrix;
  if (!back.invert()) return p;
  const float s = static_cast<float>(document.pixelWidth) / static_cast<float>(document.width);
  const float inverse = 1.0f / s;
  const MatrixPoint d = layerMatrix.mapPoint(p.x, p.y, 0.0f);
  // floor(s d) is the pixelized pixel holding d; + 0.5 its centre.
  const float cx = (std::floor(s * d.x) + 0.5f) * inverse;
  const float cy = (std::floor(s * d.y) + 0.5f) * inverse;
  const MatrixPoint r = back.mapPoint(cx, cy, d.z);
  return VectorPoint{r.x, r.y};
}
