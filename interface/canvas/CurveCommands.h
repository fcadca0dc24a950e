#pragma once

#include <cstdint>

#include "document/VectorShape.h"

class FrameImageDataVector;

// The shape edits behind the curve tool's context-menu commands.

// Node i (nothing when it does not exist) gets the continuity c. A handle on
// the node's position is first pulled to the midpoint between the node and
// its neighbour on that side ((i - 1) mod n for the in-handle, (i + 1) mod n
// for the out-handle; an open curve's ends wrap round too), with continuity
// 0; then the continuity becomes c, and for 1 the handles are laid on one
// line keeping their lengths (makeNodeSmooth).
void setNodeContinuity(VectorCurve& curve, int64_t i, int32_t continuity);

// Cuts the curve at node i and returns the second part (empty and open when
// there is none):
// - open, i an inner node: the curve keeps nodes 0..i, the result holds
//   copies of i..n - 1 (node i in both); the curve's last out-handle and the
//   result's first in-handle go onto their positions, continuity 0;
// - open, i an end node, or i not a node: nothing changes;
// - closed: the curve opens at node i: its nodes become i, .., n - 1, 0, ..,
//   i - 1, i (n + 1 nodes), the first in-handle and the last out-handle on
//   their positions with continuity 0; the result is empty.
VectorCurve breakCurveAtNode(VectorCurve& curve, int64_t i);

// Removes the curve (by address) from the frame's shape, the later ones
// moving down, and computes the bounds again; a curve not in the shape only
// recomputes them.
void deleteCurveFromShape(FrameImageDataVector* frame, const VectorCurve* curve);
