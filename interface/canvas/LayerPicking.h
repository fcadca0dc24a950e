#pragma once

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "interface/canvas/CanvasPoint.h"
#include "std_core/GrowArray.h"
#include "std_core/MatrixOld.h"

// Finding layers under the pointer and outlining the current layer, shared by
// the canvas tools. "view" maps document coordinates to canvas coordinates;
// "the layer matrix" is DocumentLayer::matrixAtFrame(-1), image coordinates
// to document coordinates. Nothing here allocates per tested layer or
// rebuilds a frame image.

// The document's current layer (the master counts) outlined in canvas
// coordinates: the image box's corners (A.x, A.y), (B.x, A.y), (B.x, B.y),
// (A.x, B.y), A being the image origin and B the image size, then, with
// withContentBox, the content box's four corners in the same pattern; each
// taken through view x layer matrix. Empty without a document or without a
// current layer in the tree.
GrowArray<CanvasPoint> layerOutlineInCanvas(AppDocument* document, const MatrixOld& view,
                                            bool withContentBox);

// Whether the content box of an outline of eight points counts as empty: its
// four corners coincide, or the layer's image in force reports no content
// (an empty bitmap held compact reports the corners (0, 0) to (-1, -1)).
bool outlineContentIsEmpty(const GrowArray<CanvasPoint>& outline, const DocumentLayer* layer);

// The layer under the canvas point (x, y) among `layers` and everything below
// them, or null.
// 1. A current group (a layer in the tree other than the master whose image
//    box is one point and which has children) is the answer whenever it or
//    anything below it is hit, hidden or not; *exactHit is not set then.
// 2. Otherwise the layers in index order (0 topmost), each skipped with its
//    subtree when it is hidden at its current frame: first its children,
//    then the layer itself. An opaque bitmap pixel (an exact hit) returns at
//    once and sets *exactHit; the first box hit is kept as the candidate.
// 3. The candidate, *exactHit left as it was.
DocumentLayer* pickLayerAtPoint(AppDocument* document, const GrowArray<DocumentLayer*>& layers,
                                const MatrixOld& view, bool* exactHit, float x, float y);

// Whether the canvas point (x, y) falls in the layer's box: the content box
// when the image in force reports content, else (0, 0) to size - origin of
// the image box, the maximum widened by 1 in x and y, both ends included.
// Inside: with exactHit given, a bitmap layer sets it to whether the pixel of
// its image in force under the point has alpha != 0 (false without a bitmap
// image or outside it); other layers leave it. Outside: with descend, the
// children in index order with descent, hidden ones too, the first hit
// answering (its flag as it set it).
// A view x layer matrix that cannot be inverted, and a point that maps to
// something not finite, count as outside.
bool hitTestLayerAtPoint(DocumentLayer* layer, const MatrixOld& view, bool* exactHit,
                         bool descend, float x, float y);
