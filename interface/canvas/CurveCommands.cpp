/*
 * Edits curves in place for the context-menu commands: node continuity, cutting a curve open or in
 * two, and removing a curve from a frame's shape.
 */
#include "interface/canvas/CurveCommands.h"

#include "document/FrameImageDataVector.h"
#include "interface/canvas/CurveGeometry.h"

namespace {

VectorPoint midpoint(const VectorPoint& a, const VectorPoint& b) {
  return VectorPoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

// The handle goes onto the node's position, the node becomes sharp.
void dropHandle(VectorNode& node, VectorPoint VectorNode::*handle) {
  // The member pointer lets one helper clear either the in-handle or the out-handle.
  node.*handle = node.pos;
  node.continuity = 0;
}

}  // namespace

void setNodeContinuity(VectorCurve& curve, int64_t i, int32_t continuity) {
  const int64_t n = static_cast<int64_t>(curve.nodes.size());
  if (i < 0 || i >= n) return;
  VectorNode& node = curve.nodes[static_cast<size_t>(i)];
  if (node.inHandle == node.pos) {
    // Adding n before the modulo keeps the index non-negative: node 0 of 4 takes node 3 as its
    // neighbour.
    node.inHandle = midpoint(node.pos, curve.nodes[static_cast<size_t>((i + n - 1) % n)].pos);
    node.continuity = 0;
  }
  if (node.outHandle == node.pos) {
    node.outHandle = midpoint(node.pos, curve.nodes[static_cast<size_t>((i + 1) % n)].pos);
    node.continuity = 0;
  }
  // Overrides the 0 written above, so a pulled handle still ends with the requested continuity.
  node.continuity = static_cast<uint32_t>(continuity);
  if (continuity == 1) makeNodeSmooth(node);
}

VectorCurve breakCurveAtNode(VectorCurve& curve, int64_t i) {
  VectorCurve rest;
  const int64_t n = static_cast<int64_t>(curve.nodes.size());
  if (i < 0 || i >= n) return rest;
  const auto at = curve.nodes.begin() + static_cast<std::ptrdiff_t>(i);
  if (!curve.isClosed) {
    // Cutting at an end would leave a one-node part and change nothing.
    if (i == 0 || i == n - 1) return rest;
    rest.nodes.assign(at, curve.nodes.end());
    // Erasing from at + 1 keeps node i: with n = 5 and i = 2 the curve keeps nodes 0..2 and the
    // result holds 2..4.
    curve.nodes.erase(at + 1, curve.nodes.end());
    dropHandle(curve.nodes.back(), &VectorNode::outHandle);
    dropHandle(rest.nodes.front(), &VectorNode::inHandle);
    return rest;
  }
  std::vector<VectorNode> opened(at, curve.nodes.end());
  opened.insert(opened.end(), curve.nodes.begin(), at);
  // Node i appended again keeps the closing segment from node i - 1 back to node i as a segment of
  // the open curve.
  opened.push_back(*at);
  curve.nodes = std::move(opened);
  curve.isClosed = false;
  dropHandle(curve.nodes.front(), &VectorNode::inHandle);
  dropHandle(curve.nodes.back(), &VectorNode::outHandle);
  return rest;
}

void deleteCurveFromShape(FrameImageDataVector* frame, const VectorCurve* curve) {
  std::vector<VectorCurve>& curves = frame->shape.curves;
  for (auto it = curves.begin(); it != curves.end(); ++it) {
    // Only a pointer into this very vector matches; erasing moves the later curves, so pointers to
    // them no longer name the same curve.
    if (&*it == curve) {
      curves.erase(it);
      break;
    }
  }
  frame->computeBounds();
}
