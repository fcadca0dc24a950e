#pragma once

#include <Qt>

#include <cstdint>

#include "std_core/FloatPoint.h"
#include "std_core/IntImage.h"
#include "std_core/MatrixOld.h"

// The arithmetic of the paint tools' strokes, apart from the widgets: which
// brush a move uses, where a straight line ends, which tile offsets a stroke
// is repeated at, and when a dab covers a whole image.

// What the keyboard modifiers of a move ask of the paint tools, tested in
// this order: exactly Control masks; else Shift and Alt both held erase; else
// Shift and Control both held flood-fill. At most one is set.
struct PaintModifierFlags {
  bool mask = false;
  bool erase = false;
  bool fill = false;
};
PaintModifierFlags paintModifierFlags(Qt::KeyboardModifiers modifiers);

// The brush type a stroke uses (BrushType values): paint becomes masked with
// the mask flag and erase with the erase flag; masked becomes erase with the
// erase flag; erase stays.
int32_t strokeBrushType(int32_t toolType, const PaintModifierFlags& flags);

// The pencil's radius in document pixels: half a pixel when the document is
// not pixelized, else 0.55 of a pixelized pixel (its width in document
// pixels is width / pixelWidth; heights are not consulted), in single
// precision: 0.55f x 128 / 32 = 2.2.
float pencilStrokeRadius(int32_t width, int32_t pixelWidth);

// A press that anchors a straight line: exactly the right button, or exactly
// the left button with exactly Meta held.
bool isAnchorPress(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// A line from `anchor` to p snapped to the nearest of horizontal, vertical
// and diagonal. With s = |dx / dy| in single precision (dy = 0 gives
// infinity): s > 1.5 keeps p.x and takes the anchor's y; s < 2/3 keeps p.y and
// takes the anchor's x; otherwise a diagonal of L = trunc((|dx| + |dy|) / 2 +
// 0.5) (double precision) in both directions, with the signs of dx and dy.
// (10, 1) is horizontal, (5, 4) a diagonal of 5, (1, 10) vertical.
FloatPoint snappedLineEnd(FloatPoint anchor, FloatPoint p);

// The brush radius after a wheel step of `delta`: r x (1 + 0.0007 delta) in
// single precision (a notch of 120 scales by 1.084).
float wheelBrushRadius(float radius, float delta);

// The tile offsets a stroke is painted at: columns i0 .. i1 and rows j0 ..
// j1, both ends included.
struct TileOffsets {
  int32_t i0 = 0, i1 = 0;
  int32_t j0 = 0, j1 = 0;
};

// With tiling on an axis (tileMode bit 0 horizontal, bit 1 vertical) the
// stroke is repeated one document size apart: at offset i the points are
// shifted by -i W. A point x painted with reach R (the brush radius + 1)
// touches that copy when x - R < (i + 1) W and x + R > i W; i runs from the
// smallest to the largest of ceil((x - R) / W) - 1 and ceil((x + R) / W) - 1
// over the points (single precision), which holds every such i (with one to
// spare when a bound falls on a multiple of W). Rows likewise with H. Without
// tiling on an axis, only 0. Bounds that are not finite count as 0 and the
// range is limited to +-kMaxTileOffset (a reach of that many documents is no
// stroke).
constexpr int32_t kMaxTileOffset = 4096;
TileOffsets tileOffsetsOf(const FloatPoint* points, int count, float reach, float width,
                          float height, int32_t tileMode);

// The box of image pixels a stroke through `points` (the caller's
// coordinates, mapped as the brush maps them) with the brush radius `radius`
// may write in a width x height image, before clipping; a margin of two
// pixels beyond the brush's disc covers its flooring and its outline. Empty
// (width 0) when the box misses the image or a value is not finite.
IntImage::Bounds strokeReachInImage(const FloatPoint* points, int count, float radius,
                                    const MatrixOld* matrix, int width, int height);

// Whether a dab of the brush (radius in the caller's units, point mapped as
// the brush maps it) writes every pixel of a width x height image. The brush
// fills each row between the outline pixels of a circle of radius trunc(r)
// about the floored centre; a pixel within trunc(r) - 2 of that centre is
// between them with a pixel to spare. The disc is convex, so the whole image
// is inside when its four corner pixels are.
bool dabCoversImage(FloatPoint point, float radius, const MatrixOld* matrix, int width,
                    int height);
