#pragma once

#include <QPointF>
#include <QRect>

#include <cstdint>

#include "interface/canvas/CanvasPoint.h"
#include "interface/canvas/LayerImageStroke.h"
#include "interface/canvas/qtCanvasTool.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"

class FrameImageDataBitmap;
class QPaintEvent;

// The shapes tool: a drag paints a filled rectangle (a square with Shift) or
// a hard-edged filled circle in the paint colour into the current pixel
// layer at its current frame. Each move puts back the pixels the previous
// move drew over, from the copy taken at the press, and draws the shape
// anew; the release refuses unsuitable layers with a message and records the
// stroke as one undo step. Exactly Control recolours only existing pixels,
// Alt with Shift erases.
class qtShapesTool : public qtCanvasTool {
  Q_OBJECT

 public:
  enum ShapeMode : int32_t { SHAPE_RECTANGLE = 0, SHAPE_CIRCLE = 1 };

  QPointF currentPos;                 // widget position of the last move
  GrowArray<QPointF> pressPoints;     // press positions of the drag; the first anchors it
  bool maskedMode = false;            // modifiers exactly Control at the last press or move
  bool eraseMode = false;             // Alt and Shift held at the last press or move
  GrowArray<CanvasPoint> layerOutline;  // the current layer's outline, widget coordinates
  int32_t shapeMode = SHAPE_RECTANGLE;
  IntImage savedImage;                // the layer's full image as it was at the press

  explicit qtShapesTool(QWidget* parent = nullptr);
  ~qtShapesTool() override;

  bool mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                             const MatrixOld& viewMatrix) override;
  bool mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                               const MatrixOld& viewMatrix) override;
  bool mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                            const MatrixOld& viewMatrix) override;
  void updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) override;
  bool escapePressed() override;
  void toolDeactivated() override;

 signals:
  void changedDrawing();
  // Just before changedDrawing after a draw: the pixels of the current
  // layer's full image that the draw and the restore before it rewrote.
  void changedCurrentLayerOnly(QRect rect);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateModes(Qt::KeyboardModifiers modifiers);
  // Whether the drag may still write into `image`: the frame image the
  // press saved, with the history as the press left it.
  bool dragStillOwns(const FrameImageDataBitmap* image, const AppDocument* document) const;

  // What the press saved, to tell later moves whether the copy still fits.
  const FrameImageDataBitmap* savedFrame_ = nullptr;
  const AppDocument* savedDocument_ = nullptr;
  HistoryMark savedMark_;
  // The pixels the last draw wrote (full-image coordinates), restored first
  // by the next move.
  IntImage::Bounds drawnBox_;
};
