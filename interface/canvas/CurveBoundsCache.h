#pragma once

#include <vector>

#include "document/VectorShape.h"

class FrameImageDataVector;

// Recomputes a vector frame's bounds during a run of edits that change one
// curve at a time (a drag), sampling again only the curves that changed.
//
// It keeps, per curve, a copy of the nodes its sample bounds were taken
// from; a curve whose nodes and closed flag are bit for bit those of the
// copy keeps its bounds, any other is sampled again. The curves are then
// merged in order exactly as computeBounds merges them, so the result is
// computeBounds' to the bit, whatever changed the shape in between (an undo
// included).
class CurveBoundsCache {
 public:
  // Sets frame's bounds as computeBounds would.
  void apply(FrameImageDataVector& frame);
  // Frees the copies.
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::vector<VectorNode> nodes;
    bool isClosed = false;
    bool valid = false;
    VectorPoint lo, hi;
  };
  std::vector<Entry> entries_;
};
