#pragma once

#include <cstdint>
#include <vector>

struct VectorCurve;

// One selected node of the curve tool, or the node or handle its context menu
// applies to. Within a curve of n nodes, the item index i names node i,
// n + i the in-handle and 2n + i the out-handle of node i; -1 names nothing.
// Indices are signed: -1 must stay -1.
struct CurveNodeRef {
  int64_t node = -1;
  int64_t curve = -1;
  // The curve itself; set only for a context-menu target.
  VectorCurve* curvePointer = nullptr;

  bool sameItem(const CurveNodeRef& o) const { return node == o.node && curve == o.curve; }
};

// Whether refs holds an entry for the same item and curve.
inline bool containsNodeRef(const std::vector<CurveNodeRef>& refs, const CurveNodeRef& ref) {
  for (const CurveNodeRef& r : refs) {
    if (r.sameItem(ref)) return true;
  }
  return false;
}

// Appends ref unless an entry for the same item and curve is present.
inline void addUniqueNodeRef(std::vector<CurveNodeRef>& refs, const CurveNodeRef& ref) {
  if (!containsNodeRef(refs, ref)) refs.push_back(ref);
}
