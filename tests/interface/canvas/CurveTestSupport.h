#pragma once
// Nodes for the curve tool tests.

#include <cstdint>

#include "document/VectorShape.h"

namespace qbtest {

// A node at (x, y) with both handles on it.
inline VectorNode curveNode(float x, float y) {
  VectorNode n;
  n.pos = n.inHandle = n.outHandle = VectorPoint{x, y};
  return n;
}

inline VectorNode curveNode(float x, float y, VectorPoint in, VectorPoint out,
                            uint32_t continuity = 0) {
  VectorNode n;
  n.pos = VectorPoint{x, y};
  n.inHandle = in;
  n.outHandle = out;
  n.continuity = continuity;
  return n;
}

}  // namespace qbtest
