#pragma once

#include <QPoint>

#include "document/DocumentLayer.h"
#include "document/LayerTransform.h"
#include "interface/canvas/CanvasPoint.h"
#include "interface/canvas/TransformToolGeometry.h"
#include "std_core/MatrixOld.h"

// What a drag of the transform tool writes into a layer and its
// descendants. Layer transforms do not compose down the tree, so every move,
// scale and turn of a layer is applied to each descendant as well. Every
// change is written as transform keys at each layer's current frame and
// records nothing (the tool records before the first change of a drag).
//
// No key ever keeps a value that is not finite: a change that would give
// one (a degenerate box, a layer scaled to 0, a singular matrix, a point on
// the pivot, a damaged transform) is left out, for the layer concerned or,
// where the layer's own change fails, altogether. Each function answers
// whether the layer itself changed.

bool isFiniteTransform(const LayerTransform& t);

// Makes the layer's current frame a transform key (holding the transform in
// force there) and returns its record's transform for the caller to
// overwrite; null when the layer has no record at its current frame.
LayerTransform* transformKeyAtCurrentFrame(DocumentLayer* layer);

// Turns the layer to `degrees` about an image point, which stays where it is
// in the document: a key with the rotation, then one whose offset (all three
// coordinates) makes up for where the point went.
bool setRotationAroundPoint(DocumentLayer* layer, const float point[3], float degrees);

// A drag of scale handle `handle` (see scaleForHandle) to canvas point p,
// the handles at `points` as last drawn. The unit size is measured with the
// layer's scale set to (1, 1, 0) about the content box's minimum corner and
// then set back. The layer takes the new scale about the anchor; each
// descendant takes the same relative change, weighted by
// descendantScaleWeight, about the anchor's place in its own image.
bool scaleLayerWithHandle(DocumentLayer* layer, const MatrixOld& view, const TransformBoxes& boxes,
                          int handle, const CanvasPoint* points, const CanvasPoint& p,
                          bool bothAxes);

// A rotation drag about the layer's pivot (drawn at pivotOnCanvas) from the
// press position to p, starting from rotation startRotation: the layer goes
// to startRotation + the sweep (snapped to 15 degrees when asked) and every
// descendant turns by as much as the layer did in this step, about the same
// document point.
bool rotateLayerWithDrag(DocumentLayer* layer, float startRotation,
                         const CanvasPoint& pivotOnCanvas, const QPoint& press, const QPoint& p,
                         bool snap);

// Moves the layer and its descendants by the canvas displacement `delta`
// taken into the document (the view's inverse without its translation).
// lockToStart: then back onto the start row or column of `start` (see
// lockedOffset), again for the layer and each descendant.
bool moveLayerWithDrag(DocumentLayer* layer, const MatrixOld& view, const QPoint& delta,
                       bool lockToStart, const LayerTransform& start);

// The layer's custom pivot becomes the image point under canvas point p.
bool movePivotTo(DocumentLayer* layer, const MatrixOld& view, const QPoint& p);
