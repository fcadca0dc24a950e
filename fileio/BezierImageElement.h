#pragma once

#include <vector>

#include "document/VectorShape.h"
#include "std_core/XmlNode.h"

// The shape of a vector frame inside a document's "frame" element:
//
//   <bezierimage>
//     <shape isfilled hasstroke strokewidth fillcolor strokecolor
//            [exactstrokewidth] [opacity] [fillrule]>                 only with curves
//       <curve isclosed> <node inhandle pos outhandle continuity> ... </curve> ...
//
// Colours are four numbers on 0..1, points two numbers, joined by blanks.
// The bracketed attributes are written only where the shape differs from
// what a shape without them reads as, so files of shapes that never had
// them are written as before: "exactstrokewidth" when the integer part of
// "strokewidth" is not the width (2.5, -0), "opacity" when it is not 1,
// "fillrule" when it is not 1 (even-odd). Exact values are the shortest
// text that reads back as the same float. The miter limit is not stored.

// Appends "bezierimage" (holding the shape, when it has curves) to frame.
void writeBezierImageElement(XmlNode& frame, const VectorShape& shape);

// One shape per "shape" child, in order. Values come from other people's
// files: a missing or unusable value keeps the default of a new shape (fill
// and stroke on, stroke width 1, fill (1, 1, 1, 1), stroke (1, 0, 0, 1)),
// coordinates that are not finite numbers read as 0 and colour components
// are clamped to 0..1. The stroke width takes the integer part of the text
// of "strokewidth", unless "exactstrokewidth" holds a finite float; opacity
// is a finite float clamped to 0..1 (else 1), the fill rule an integer.
// Node attributes apply in their written order: "inhandle" and "outhandle"
// make the node sharp, "continuity" 1 makes it smooth and lines the two
// handles up (see alignSmoothHandles) unless, as written, they are lined up
// already (smoothHandlesLinedUpAsWritten): those keep what the file says, so
// that a file read and written again keeps its bytes.
std::vector<VectorShape> readBezierImageElement(const XmlNode& bezierimage);

// Puts the two handles of a smooth node on one line through pos, each
// keeping its length: with a = in - pos and b = out - pos, the direction
// d = b / |b| - a / |a| (normalised) bisects the out-handle's direction and
// the reverse of the in-handle's; in = pos - |a| d, out = pos + |b| d. All in
// float. Nothing changes when a handle lies on pos, when the handles already
// point in opposite directions along one line, or when d cannot be
// normalised (handles pointing the same way).
void alignSmoothHandles(VectorNode& node);

// True when the node's handles, as read from six-decimal text, may be the
// text of two handles on one line through pos pointing apart: rounding each
// coordinate to six decimals, and reading it back as a float, moves each
// handle vector by a small amount s, which turns a vector of length l by at
// most asin(s / l); the angle between the in-handle and the reversed
// out-handle must be within the two turns. True as well when a handle lies
// on pos.
bool smoothHandlesLinedUpAsWritten(const VectorNode& node);
