#pragma once

#include <QPoint>

#include "document/DocumentLayer.h"
#include "interface/canvas/CanvasPoint.h"
#include "std_core/MatrixOld.h"

// The geometry of the transform tool: its overlay of handles and the numbers
// a drag turns into, as small functions of their inputs. "Image coordinates"
// are a layer's own; the layer matrix (DocumentLayer::matrixAtFrame(-1))
// takes them into the document and the view matrix on into the canvas.

// The fifteen overlay points, in the order the tool keeps them.
enum TransformOverlayPoint {
  kBoxTopLeft,  // layer box (min x, min y)
  kBoxTopRight,
  kBoxBottomRight,
  kBoxBottomLeft,
  kPivotPoint,
  kStalkBase,
  kRotationHandle,
  kContentTopLeft,
  kContentTopRight,
  kContentBottomLeft,
  kContentBottomRight,
  kMidLeft,  // edge midpoints of the content box
  kMidRight,
  kMidTop,
  kMidBottom,
  kTransformOverlayPointCount
};

// A layer's two boxes in its image coordinates.
struct TransformBoxes {
  Float3 boxMin, boxMax;          // the layer box
  Float3 contentMin, contentMax;  // the content box (the layer box when it has no area)
  bool valid = false;             // the layer box has a width or a height
};

// The layer box is the image box (origin to size). A layer other than the
// master whose image box is one point takes the box of its descendants'
// image-box corners instead (those whose box is not a point), each through
// its layer matrix and then the inverse of this layer's; none, or this
// layer's matrix singular: the point. The content box is content min..max
// when min < max on both axes, else the layer box.
TransformBoxes transformBoxesOf(const DocumentLayer* layer, bool isMaster);

// Fills points (kTransformOverlayPointCount of them) in canvas coordinates
// from the boxes and the pivot in image coordinates: box corners, pivot,
// stalk base (mid x, min y of the content box), rotation handle, content
// corners and edge midpoints, each through view x layer matrix; the
// rotation handle is then put stalkLength canvas pixels from the mapped stalk
// base, along the direction towards where it mapped. Returns boxes.valid.
bool computeTransformOverlay(const DocumentLayer* layer, bool isMaster, const MatrixOld& view,
                             float stalkLength, CanvasPoint* points);

// `toward` moved onto the ray from base through it, at `distance` from base;
// unchanged when it coincides with base or the ray is not finite.
CanvasPoint pointAtDistance(const CanvasPoint& base, const CanvasPoint& toward, float distance);

// Straight canvas distance, in single precision.
float canvasDistance(const CanvasPoint& a, const CanvasPoint& b);
inline CanvasPoint toCanvasPoint(const QPoint& p) { return CanvasPoint{float(p.x()), float(p.y())}; }

// The new scale and the fixed image point of a drag of one of the eight
// scale handles (a content corner or edge midpoint index above) to canvas
// point p: the distance from p to the opposite handle over the unit size
// (the canvas width or height of the content box at scale 1) on each axis
// the handle moves; the other axis keeps `scale`. The anchor is the opposite
// handle's image point; its third coordinate is contentMax.z for the
// top-left, left and top handles, contentMin.z for the bottom-right, right
// and bottom ones and 0 for the other two corners. With bothAxes (Shift
// alone), both scales become their mean. False for an index that is no
// scale handle.
struct HandleScale {
  float sx = 1.0f, sy = 1.0f;
  float anchor[3] = {0.0f, 0.0f, 0.0f};
};
bool scaleForHandle(int handle, const CanvasPoint& p, const CanvasPoint* points, float unitWidth,
                    float unitHeight, float scaleX, float scaleY, const Float3& contentMin,
                    const Float3& contentMax, bool bothAxes, HandleScale* out);

// How much of its parent's change of scale a descendant takes, by the
// difference of their rotations: 1 at the same rotation (or turned half
// way round), 0 at a quarter turn, linear in between. The difference is
// reduced to 0..180 degrees first, so rotations that have gathered whole
// turns weigh like their remainder.
double descendantScaleWeight(float layerRotation, float descendantRotation);

// The turn of a rotation drag about the pivot's canvas position pc, from the
// press position to p, in degrees (canvas y grows downwards, so a turn from
// right of the pivot to below it is +90). False when either position lies
// on the pivot (no direction) or the angle is not finite; *unchanged when
// both directions are the same unit vector.
bool rotationSweep(const CanvasPoint& pc, const QPoint& press, const QPoint& p, float* degrees,
                   bool* unchanged);

// r rounded to a multiple of 15 degrees, halves away from zero.
float snappedRotation(float r);

// The offset the Shift-locked move goes to: the start row when the layer has
// gone further across than down since the start, else the start column.
void lockedOffset(float nowX, float nowY, float startX, float startY, float* x, float* y);
