#pragma once

#include "std_core/FloatPoint.h"
#include "std_core/IntImage.h"

// Where the shapes tool draws, from the drag's anchor a and cursor b in the
// layer image's pixels (single precision).

// The rectangle: w = trunc(|a.x - b.x| + 0.5) and h likewise, both
// trunc((w + h) / 2) for a square; it starts at trunc(a.x + 0.5) and reaches
// towards b: x = trunc(a.x + 0.5) - w when a.x > b.x, y likewise. The caller
// keeps a and b within +-2^29, so every value fits int32.
IntImage::Bounds shapeRectangle(FloatPoint a, FloatPoint b, bool square);

// The pixels drawSoftDisc may touch for a disc of radius r about pixel (cx,
// cy): trunc(c - r) .. trunc(c + r) on each axis, clipped to a width x height
// image; width 0 when that is empty.
IntImage::Bounds shapeDiscBox(int cx, int cy, float r, int width, int height);

// The rectangle clipped to a width x height image; width 0 when empty.
IntImage::Bounds clippedToImage(const IntImage::Bounds& box, int width, int height);

// The smallest box holding both (an empty box adds nothing).
IntImage::Bounds unitedBoxes(const IntImage::Bounds& a, const IntImage::Bounds& b);
