#pragma once

#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <cstdint>

#include "document/LayerTransform.h"
#include "interface/canvas/CanvasPoint.h"
#include "interface/canvas/TransformToolGeometry.h"
#include "interface/canvas/qtCanvasTool.h"
#include "std_core/GrowArray.h"

class QPaintEvent;

// Moves, scales and rotates the current layer and moves its pivot. It draws
// the layer box, the content box with eight scale handles, a rotation
// handle on a stalk above the content and the pivot. A drag inside the layer
// moves it, a handle scales or rotates it, the pivot can be dragged, and a
// press elsewhere picks the layer under the pointer and starts moving it.
// Every change goes to the layer and its descendants as transform keys at
// their current frames (see LayerTransformDrag.h); each drag is one undo
// step, recorded on its first move.
class qtLayerTransformTool : public qtCanvasTool {
  Q_OBJECT

 public:
  // The fifteen overlay points in canvas coordinates, indexed by
  // TransformOverlayPoint, as last computed.
  CanvasPoint points[kTransformOverlayPointCount];
  // All fifteen: left, right, top and bottom midpoints, the four box corners,
  // content top-left, top-right, bottom-right, bottom-left, stalk base,
  // rotation handle, pivot.
  GrowArray<CanvasPoint*> overlayPoints;
  // The layer box's corners, in drawing order.
  GrowArray<CanvasPoint*> boxOutline;
  // The ten drawn handles: the four midpoints, the four content corners
  // (clockwise from top-left), the rotation handle and the pivot.
  GrowArray<CanvasPoint*> handles;
  // The last press or move position, rounded half up.
  QPoint lastMousePosition;
  // The last press position, rounded half up.
  QPoint pressPosition;
  // The current layer's transform when the drag began.
  LayerTransform startTransform;
  bool moving = false;
  bool rotating = false;
  bool scaling = false;
  // The scale handle being dragged (one of `points`).
  CanvasPoint* dragHandle = nullptr;
  bool pivotDrag = false;
  // A drag began; its first move records the undo step.
  bool undoPending = false;
  // The layer box has an extent; nothing is drawn or grabbed otherwise.
  bool overlayValid = false;
  QPen outlinePen;
  QBrush handleBrush;
  // Length of the rotation stalk in canvas pixels.
  int32_t rotationHandleDistance = 40;

  explicit qtLayerTransformTool(QWidget* parent = nullptr);
  ~qtLayerTransformTool() override;

  // False: the wheel always zooms.
  bool wheelEventCustom(QWheelEvent* event, AppDocument* document,
                        const MatrixOld& viewMatrix) override;
  // Starts a rotation, a scale, a pivot drag or a move of the current layer,
  // or picks the layer under the pointer and starts moving it. False when
  // the press hit nothing (the canvas then pans).
  bool mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                             const MatrixOld& viewMatrix) override;
  // A click (no movement) on a move picks the layer under the pointer.
  // Always false.
  bool mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                               const MatrixOld& viewMatrix) override;
  // Carries the drag on; true while a drag is under way.
  bool mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                            const MatrixOld& viewMatrix) override;
  void updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) override;
  void toolDeactivated() override;

 signals:
  void changedDrawing();
  void changedTransform();
  void changedCurrentLayer();
  // Sent just before the changedDrawing of a drag step: only the current
  // layer's branch changed (its and its descendants' transform keys, or its
  // pivot), anywhere in its image (a null rectangle).
  void changedCurrentLayerOnly(QRect imageRect);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Recomputes the overlay after a change and repaints where it was and
  // where it is now.
  void refreshOverlay(AppDocument* document, const MatrixOld& viewMatrix);
  // changedCurrentLayerOnly, then changedDrawing, then the overlay.
  void announceDragStep(AppDocument* document, const MatrixOld& viewMatrix);
};
