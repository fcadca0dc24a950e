#pragma once

#include "document/VectorShape.h"
#include "std_core/MatrixOld.h"

class DocumentLayersManager;

// Evaluating, searching, splitting and reshaping the curves of a vector
// shape, as the curve tool edits them, and the two snapping rules of its
// drags. Free functions in single precision; they keep no state.
//
// A curve of n nodes has segment k (0 <= k < n) from node k to node
// (k + 1) mod n; segments 0 .. n - 2 always exist, segment n - 1 only on a
// closed curve of at least 2 nodes. A curve parameter p names segment
// floor(p) and the position t = p - floor(p) within it.

// The point at parameter p: the cubic of segment floor(p) (node k's position
// and out-handle, node k + 1's in-handle and position) at t, through
// cubicPointAt; the last node's position when that segment does not exist
// (a negative or non-finite p included). A curve without nodes gives (0, 0).
VectorPoint curvePointAt(const VectorCurve& curve, float p);

struct CurveParameterDistance {
  float parameter = 0.0f;
  float distance = 0.0f;
};

// The parameter of the curve point nearest to q and its distance, for a curve
// of at least one node (a curve without nodes gives parameter 0 and an
// infinite distance).
//
// A coarse pass compares the points at t = 0, 0.01, .., 1 of every segment
// (the last node's position standing in for a segment that does not exist)
// by squared distance, starting from node 0's position at segment 0, t = 0;
// a sample replaces the best only when strictly nearer. A fine pass then
// steps t by 0.0001 over the hundredth before and the hundredth after the
// best coarse sample of its segment, never past t = 1: beyond the segment's
// end the point is no longer on it, and the parameter would name the next
// segment.
CurveParameterDistance nearestCurvePoint(const VectorCurve& curve, VectorPoint q);

// The box of every position and handle of a curve of at least one node.
// Every point curvePointAt gives lies in it (each is a convex combination of
// control points), up to float rounding.
struct CurveBox {
  float minX, minY, maxX, maxY;
};
CurveBox curveControlBox(const VectorCurve& curve);

// Inserts a node at the point of parameter p (position and both handles on
// it, continuity 0) at index min(n, floor(p) + 1), leaving its neighbours'
// handles as they are (so the segment's shape changes); returns the index.
// Nothing is inserted into a curve without nodes or for a p that is negative
// or not finite: -1.
int splitCurveAt(VectorCurve& curve, float p);

// Reverses the node order and exchanges each node's in- and out-handle;
// continuity and the closed flag stay.
void reverseCurve(VectorCurve& curve);

// Continuity 1, and both handles laid on one line through the position,
// keeping their lengths: with a = in - pos and b = out - pos, the direction
// e = normalise(b / |b| - a / |a|) (perpendicular to the bisector of the two
// directions) gives in = pos - |a| e, out = pos + |b| e. Nothing moves when
// a handle lies on the position, nor when both point the same way (e has no
// length) or the result would not be finite.
void makeNodeSmooth(VectorNode& node);

// in-handle := h. On a smooth node whose out-handle is away from the
// position, and h away from it too, the out-handle turns to the opposite
// direction of h and keeps its length:
// out = pos + (pos - h) |out - pos| / |pos - h|.
void setNodeInHandle(VectorNode& node, VectorPoint h);
// The same with the roles of the two handles exchanged.
void setNodeOutHandle(VectorNode& node, VectorPoint h);

// The mirror image of handle h through the position: 2 pos - h.
VectorPoint mirrorHandle(const VectorNode& node, VectorPoint h);

// Turns v to the nearest multiple of 15 degrees, keeping its length; an
// angle halfway between two multiples goes away from zero. A zero vector
// stays.
void snapAngle15(VectorPoint& v);

// The centre of the pixelized pixel that the shape point p falls in, back in
// shape coordinates. The layer matrix takes p into document coordinates,
// where with s = pixelized width / width (the horizontal ratio serves both
// axes) each coordinate d becomes (floor(s d) + 0.5) (1 / s); the inverse
// layer matrix takes it back. A layer matrix without inverse leaves p.
VectorPoint snapToPixelCentre(VectorPoint p, const MatrixOld& layerMatrix,
                              const DocumentLayersManager& document);
