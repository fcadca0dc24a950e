#pragma once

#include <QPointF>

#include <cstdint>
#include <vector>

#include "document/VectorShape.h"
#include "interface/canvas/CurveBoundsCache.h"
#include "interface/canvas/CurveNodeRef.h"
#include "interface/canvas/CurveOverlay.h"
#include "interface/canvas/CurveToolState.h"
#include "interface/canvas/qtCanvasTool.h"

class FrameImageDataVector;
class QAction;
class QMenu;
class QPainter;
class QPaintEvent;

// The curve tool: edits the curves of the vector frame image in force at the
// current layer's current frame. A press starts a curve, extends an open
// curve from its selected end, closes a curve or joins two open curves by
// clicking one end onto another, inserts a node on a segment, or selects
// nodes; a drag moves nodes, the selection or a handle; a right press (or a
// left press with Meta) opens the node, handle or paste menu. Each editing
// press records one vector undo step of the shape from before it.
//
// Coordinates: widget (the events'), document, and shape (the frame image's
// own, in which the nodes are stored). The layer matrix (the layer's
// transform at its current frame about its image centre) maps shape to
// document and the view matrix document to widget; widget points come back
// through the inverse of view x layer matrix.
//
// Indices kept between events (the selection, the active item, the split
// curve, the menu target) may name curves or nodes that an undo, a menu
// command or a document or layer switch removed since: every use checks them
// against the shape first.
class qtBezierTool : public qtCanvasTool {
  Q_OBJECT

 public:
  // The current frame's curves in widget coordinates, from updateOverlay.
  std::vector<VectorCurve> overlayCurves;
  CurveToolState state = CURVE_NEW;
  // Set by a press that made or joined a node, cleared at release: while
  // set, dragging one handle puts the other at its mirror image.
  bool mirrorHandles = false;
  // The item under the pointer (kept through a drag): index and curve.
  int64_t activeIndex = -1;
  int64_t activeCurve = -1;
  // Selected nodes, no duplicates.
  std::vector<CurveNodeRef> selection;
  // What the open context menu applies to: empty or one entry.
  std::vector<CurveNodeRef> menuTarget;
  // The frame image and document the context menu edits.
  FrameImageDataVector* menuFrameImage = nullptr;
  AppDocument* menuDocument = nullptr;
  // The nearest curve point under the pointer: segment index plus t, and its
  // curve.
  float splitParameter = 0.0f;
  int64_t splitCurve = -1;
  // Set while exactly the left button is held.
  bool dragging = false;
  // The last pointer position, in widget and in shape coordinates.
  QPointF mousePos;
  VectorPoint mouseShapePos;
  QMenu* nodeMenu = nullptr;
  QAction* sharpHandlesAction = nullptr;
  QAction* smoothHandlesAction = nullptr;
  QAction* noHandlesAction = nullptr;
  QAction* deleteNodeAction = nullptr;
  QAction* breakAtNodeAction = nullptr;
  QAction* deleteCurveAction = nullptr;
  QAction* selectAllNodesAction = nullptr;
  QAction* copyCurveAction = nullptr;
  QAction* pasteCurveAction = nullptr;
  // The curve stored by "Copy Curve".
  std::vector<VectorNode> clipboardNodes;
  bool clipboardClosed = false;
  QMenu* handleMenu = nullptr;
  QAction* removeHandleAction = nullptr;
  // Shown over empty space; holds pasteCurveAction.
  QMenu* pasteMenu = nullptr;

  // Hidden, with its three menus (children of the tool, in the shared menu
  // style).
  explicit qtBezierTool(QWidget* parent = nullptr);
  ~qtBezierTool() override;

  // Clear the selection and the active item; the state stays.
  void documentChanged(AppDocument* document, const MatrixOld& viewMatrix) override;
  void currentLayerChanged(AppDocument* document) override;
  // Not consumed without a document or a current layer in the tree. On a
  // layer that is not a vector layer, or a reference layer, a refusal is
  // shown and the press is not consumed. Otherwise opens a context menu or
  // edits as the state says; consumed.
  bool mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                             const MatrixOld& viewMatrix) override;
  // Ends the drag when no button is held; always consumed.
  bool mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                               const MatrixOld& viewMatrix) override;
  // Without a button: the hover test, which sets the active item and the
  // state. With exactly the left button: the drag. Consumed on a usable
  // vector layer only.
  bool mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                            const MatrixOld& viewMatrix) override;
  // Copies the current frame's curves into widget coordinates.
  void updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) override;
  void paintColorChanged(AppDocument* document, const LxRGBColor& color) override;
  // Clears a selection (consumed); false when nothing was selected.
  bool escapePressed() override;
  void toolActivated(AppDocument* document) override;
  void toolDeactivated() override;

  // What paintEvent draws, from the overlay curves and the tool's state.
  CurveOverlayState overlayState() const;
  // Draws the primitives that meet `exposed`: antialiased, the outline pen
  // in the accent colour at the truncated line width, the active pen red at
  // width 1, the plain fill white, the selected fill red.
  void paintOverlay(QPainter& painter, const QRect& exposed) const;

 public slots:
  // Carries out a context-menu command on menuTarget in menuFrameImage of
  // menuDocument, recorded for undo (but "Copy Curve" and "Select All Curve
  // Nodes", which change no shape). The target counts only while that frame
  // is still the current vector frame of the document and its curve still
  // at its index; otherwise only a paste happens. Ends with changedDrawing.
  void menuTriggered(QAction* mAct);

 protected:
  void paintEvent(QPaintEvent* event) override;

 signals:
  // The shape changed.
  void changedDrawing();
  // A press is about to start the first curve of a frame that had none.
  void changedLayers();

 private:
  // Where widget points land in shape coordinates.
  struct ShapeMapping {
    MatrixOld layer;    // shape to document
    MatrixOld toShape;  // widget to shape
    // The hit radius: 10 widget pixels in shape units.
    float radius = 0.0f;
    // view x layer can be inverted and the radius is finite.
    bool valid = false;
  };
  ShapeMapping mappingFor(AppDocument* document, const MatrixOld& viewMatrix) const;
  // Sets mousePos and mouseShapePos; false when the point has no finite
  // place in the shape.
  bool takePointer(const QMouseEvent* event, const ShapeMapping& mapping);
  void clearSelection();
  // The selection emptied, its storage released, nothing active.
  void releaseSelection();

  void hover(const QMouseEvent* event, FrameImageDataVector* frame, const ShapeMapping& mapping);
  // The active item, nearest of the candidates, when nearer than radius.
  void findActiveItem(const VectorShape& shape, float radius);
  // Sets the split curve and parameter, and CURVE_SPLIT, for the curve
  // passing nearest within radius (the last one found wins).
  void searchSplit(const VectorShape& shape, float radius);
  void drag(const QMouseEvent* event, AppDocument* document, FrameImageDataVector* frame,
            const ShapeMapping& mapping);
  bool openContextMenu(const QMouseEvent* event, AppDocument* document,
                       FrameImageDataVector* frame);
  // The creating presses; false when what they would act on has gone (the
  // press then selects instead).
  void startCurve(FrameImageDataVector* frame);
  bool extendCurve(VectorShape& shape);
  bool connectCurves(VectorShape& shape);
  bool splitAtPointer(VectorShape& shape);
  void selectOnPress(const QMouseEvent* event, const VectorShape& shape);
  // The single selected node when it is an end of an open (or one-node)
  // curve of shape.
  bool selectedOpenEnd(const VectorShape& shape, int64_t* node, int64_t* curve) const;

  // The frame's bounds during a drag: only the curves a step changed are
  // sampled again. Emptied at release.
  CurveBoundsCache dragBounds;
};
