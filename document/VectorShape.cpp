/*
 * Structural equality for vector shapes: curves are compared in order and node by node through
 * sameNode, then the fill, stroke and colour fields.
 */
#include "document/VectorShape.h"

#include <cstddef>

namespace {

bool sameNode(const VectorNode& a, const VectorNode& b) {
  return a.pos == b.pos && a.inHandle == b.inHandle && a.outHandle == b.outHandle &&
         a.continuity == b.continuity;
}

}  // namespace

bool VectorShape::operator==(const VectorShape& o) const {
  // Counts are compared before indexing, so a different curve or node count returns false without
  // reading past either vector.
  if (curves.size() != o.curves.size()) return false;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const VectorCurve& a = curves[i];
    const VectorCurve& b = o.curves[i];
    if (a.nodes.size() != b.nodes.size()) return false;
    for (std::size_t k = 0; k < a.nodes.size(); ++k)
      if (!sameNode(a.nodes[k], b.nodes[k])) return false;
    if (a.isClosed != b.isClosed) return false;
  }
  return isFilled == o.isFilled && hasStroke == o.hasStroke && strokeWidth == o.strokeWidth &&
         opacity == o.opacity && miterLimit == o.miterLimit && fillRule == o.fillRule &&
         strokeColor == o.strokeColor && fillColor == o.fillColor;
}
