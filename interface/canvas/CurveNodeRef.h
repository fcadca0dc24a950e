#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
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

// The selected nodes by curve: one sort, then each curve finds its own
// entries in one step. Entries naming nodes that do not exist are left out.
class SelectedNodeLookup {
 public:
  explicit SelectedNodeLookup(const std::vector<CurveNodeRef>& selection) {
    sorted_.reserve(selection.size());
    for (const CurveNodeRef& ref : selection) sorted_.emplace_back(ref.curve, ref.node);
    std::sort(sorted_.begin(), sorted_.end());
  }
  bool empty() const { return sorted_.empty(); }
  // marks[i] = 1 for every selected node i of curve (of n nodes), else 0;
  // false when none of its nodes is selected.
  bool marksFor(int64_t curve, int64_t n, std::vector<char>& marks) const {
    marks.assign(static_cast<size_t>(std::max<int64_t>(n, 0)), 0);
    bool any = false;
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(curve, int64_t(0)));
    for (; it != sorted_.end() && it->first == curve; ++it) {
      if (it->second >= 0 && it->second < n) {
        marks[static_cast<size_t>(it->second)] = 1;
        any = true;
      }
    }
    return any;
  }

 private:
  std::vector<std::pair<int64_t, int64_t>> sorted_;
};
