#pragma once

#include <QPointF>
#include <QRect>

#include <cstdint>

#include "interface/canvas/CanvasPoint.h"
#include "interface/canvas/PaintBrushBasic.h"
#include "interface/canvas/StrokeContentBounds.h"
#include "interface/canvas/qtCanvasTool.h"
#include "std_core/FloatPoint.h"
#include "std_core/GrowArray.h"

class DocumentLayer;
class FrameImageDataBitmap;
class QHideEvent;
class QLabel;
class QPaintEvent;
class QShowEvent;

// Which of the five paint tools a qtPaintTool is.
enum PaintToolMode : int32_t {
  PAINT_TOOL_BRUSH = 0,
  PAINT_TOOL_MASKED_BRUSH = 1,
  PAINT_TOOL_PENCIL = 2,
  PAINT_TOOL_FILL = 3,
  PAINT_TOOL_ERASE = 4,
};

// The brush type of a mode's brush: masked for the masked brush, erase for
// the eraser, paint otherwise.
int32_t brushTypeOfPaintToolMode(int32_t mode);

// The brush, masked brush, pencil, fill and erase tools.
//
// A stroke is a press, moves and a release. The press opens the document's
// pending image step; every move with the left button alone paints, with
// `strokeBrush`, the segment from the previous pointer position into the
// current layer's frame image in force (at every tile offset while tiling),
// or flood-fills at the pointer; the release refuses unsuitable layers with a
// message and records the step. A right click (or a left click with Meta
// alone) anchors a straight line, which the next such click paints and
// continues and a plain left press paints and ends; Shift alone snaps it.
//
// Moves without the left button alone preview: they paint into a private
// "Preview Layer" that stands in for the current layer during the render
// the move asks for, and leave the document as it was.
//
// Each painting move declares the pixels it wrote (changedCurrentLayerOnly)
// before asking for the redraw (changedDrawingRect), and keeps the frame
// image's content bounds exact (StrokeContentBounds).
//
// The tool paints only into the document it was activated with (or given by
// documentChanged), and only when that is the document of the event; the
// holder hands it a new document (or null) before deleting the old one.
class qtPaintTool : public qtCanvasTool {
  Q_OBJECT

 public:
  // Shows the brush cursor, centred on the pointer; a child of the tool.
  QLabel* cursorLabel = nullptr;
  // Widget position of the last move.
  QPointF lastMousePosition;
  // The stroke's previous point (document coordinates); 0 or 1 entries.
  GrowArray<FloatPoint> strokePoints;
  // Empty, or [anchor, end] while a straight line is pending.
  GrowArray<FloatPoint> anchorPoints;
  // The tool's settings: colour, radius in view pixels, type of the mode.
  PaintBrushBasic toolBrush;
  // What a move paints with: the paint colour, the radius in document
  // pixels, the type after the modifiers.
  PaintBrushBasic strokeBrush;
  bool maskModifier = false;
  bool eraseModifier = false;
  bool fillModifier = false;
  // The current layer's outline in canvas coordinates (image box, then
  // content box), as updateOverlay last computed it.
  GrowArray<CanvasPoint> outlinePoints;
  int32_t mode = PAINT_TOOL_BRUSH;
  // The document given at activation or by documentChanged; null while
  // inactive.
  AppDocument* document = nullptr;
  // The preview layer's frame image (owned by it).
  FrameImageDataBitmap* previewImage = nullptr;
  // "Preview Layer", owned from activation to deactivation.
  DocumentLayer* previewLayer = nullptr;
  float defaultRadius = 30.0f;
  float cursorPenWidth = 2.0f;
  float minimumRadius = 1.0f;
  float maximumRadius = 300.0f;

  explicit qtPaintTool(QWidget* parent = nullptr);
  ~qtPaintTool() override;

  // Mode, brush type and cursor together, as the tool manager sets them up.
  void setMode(int32_t newMode);
  // Clamps to [minimumRadius, maximumRadius], rebuilds the cursor for the
  // mode and keeps the result as the brush radius.
  void setBrushRadius(float radius);

  void documentChanged(AppDocument* document, const MatrixOld& viewMatrix) override;
  // With Control held: the radius follows the wheel (see wheelBrushRadius).
  bool wheelEventCustom(QWheelEvent* event, AppDocument* document,
                        const MatrixOld& viewMatrix) override;
  bool mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                             const MatrixOld& viewMatrix) override;
  bool mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                               const MatrixOld& viewMatrix) override;
  bool mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                            const MatrixOld& viewMatrix) override;
  void updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) override;
  void enterEventCustom(QEvent* event, AppDocument* document) override;
  void leaveEventCustom(QEvent* event, AppDocument* document) override;
  // Drops a pending line: true; false without one.
  bool escapePressed() override;
  void toolActivated(AppDocument* document) override;
  void toolDeactivated() override;
  void increaseBrushRadius() override;
  void decreaseBrushRadius() override;

  // Lists {substitute, layer} in the document's preview substitutes: over
  // the first pair naming either, else appended.
  static void setLayerPreviewSubstitute(AppDocument* document, DocumentLayer* substitute,
                                        DocumentLayer* layer);

 signals:
  void startingPaintStroke();
  void changedDrawing();
  void changedDrawingRect(QRect subRect);
  // Just before changedDrawingRect: only the current layer changed, inside
  // imageRect of its frame image in force (null: wherever).
  void changedCurrentLayerOnly(QRect imageRect);

 protected:
  // The current layer's image box.
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The press's part of a stroke: the undo step opened, the bounds kept and
  // marked full, startingPaintStroke.
  void beginStroke(AppDocument* eventDocument);
  // The move: paints (or previews, see isPreview) and asks for the redraw.
  bool paintMove(QMouseEvent* event, AppDocument* eventDocument, const MatrixOld& viewMatrix,
                 bool anchorPress);
  // Removes the preview layer's pairs from the document it was listed in.
  void removePreviewSubstitutes();
  // Centres the label on lastMousePosition.
  void centreLabel();

  StrokeContentBounds strokeBounds_;
  // The document the preview layer is listed in during a move; null
  // otherwise (so a deactivation never touches a document that is gone).
  AppDocument* previewListedIn_ = nullptr;
};
