/*
 * Keeps one entry per curve index, sized to the current curve count, and samples a curve again
 * only when it differs from its entry's copy; the frame's bounds are then rebuilt from every entry
 * in curve order.
 */
#include "interface/canvas/CurveBoundsCache.h"

#include <cstring>

#include "document/FrameImageDataVector.h"

namespace {

// Bit for bit, so that a -0 that became 0 is sampled again as well.
bool sameNodes(const std::vector<VectorNode>& a, const std::vector<VectorNode>& b) {
  // memcmp matches field equality only while the struct holds no padding bytes of unspecified
  // content.
  static_assert(sizeof(VectorNode) == 7 * 4, "VectorNode has no padding to compare");
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(VectorNode)) == 0);
}

}  // namespace

void CurveBoundsCache::apply(FrameImageDataVector& frame) {
  const std::vector<VectorCurve>& curves = frame.shape.curves;
  entries_.resize(curves.size());
  // Stays (-1, -1, 0) when no curve has nodes, since nothing is merged.
  frame.boundsMin = frame.boundsMax = Float3{-1.0f, -1.0f, 0.0f};
  bool started = false;
  for (size_t c = 0; c < curves.size(); ++c) {
    const VectorCurve& curve = curves[c];
    Entry& entry = entries_[c];
    // Marked invalid so a curve that later regains nodes at this index is sampled again; it is
    // left out of the merge.
    if (curve.nodes.empty()) {
      entry.valid = false;
      continue;
    }
    if (!entry.valid || entry.isClosed != curve.isClosed || !sameNodes(entry.nodes, curve.nodes)) {
      curveSampleBounds(curve, &entry.lo, &entry.hi);
      entry.nodes = curve.nodes;
      entry.isClosed = curve.isClosed;
      entry.valid = true;
    }
    mergeCurveBounds(&started, entry.lo, entry.hi, &frame.boundsMin, &frame.boundsMax);
  }
}
