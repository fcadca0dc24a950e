#pragma once

#include <QPointF>
#include <cstdint>

#include "interface/canvas/CanvasPoint.h"
#include "interface/canvas/qtCanvasTool.h"
#include "std_core/GrowArray.h"

class QPaintEvent;
class QTimer;

// The select tool. A click without moving makes the layer under the pointer
// current (see pickLayerAtPoint) and outlines it for outlineDuration ms; a
// drag selects nothing and lets the canvas pan.
class qtLayerPointerTool : public qtCanvasTool {
  Q_OBJECT

 public:
  // Canvas position of the last press.
  QPointF pressPosition{0.0, 0.0};
  // The outline is drawn.
  bool showOutline = false;
  // The current layer's outline in canvas coordinates as last computed: its
  // content box, or its image box when the content box is empty.
  GrowArray<CanvasPoint> outlinePoints;
  // Single-shot; hides the outline when it fires. A child of the tool.
  QTimer* outlineTimer = nullptr;
  // Milliseconds the outline stays after a pick.
  int32_t outlineDuration = 1300;

  explicit qtLayerPointerTool(QWidget* parent = nullptr);
  ~qtLayerPointerTool() override;

  // Remembers the position; consumed.
  bool mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                             const MatrixOld& viewMatrix) override;
  // A release where the press was picks the layer under it (the point
  // rounded to whole canvas pixels): it becomes current, changedDrawing is
  // emitted (and changedCurrentLayer when it is another layer) and its
  // outline shows. Consumed whenever a document is given.
  bool mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                               const MatrixOld& viewMatrix) override;
  // Not consumed: a held button pans the canvas.
  bool mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                            const MatrixOld& viewMatrix) override;
  void updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) override;
  void toolDeactivated() override;

 public slots:
  void hideOutlineTimerFired();

 signals:
  void changedDrawing();
  void changedCurrentLayer();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Outline points of the document's current layer: the content box, or the
  // image box when the content box is empty; none without a current layer.
  static GrowArray<CanvasPoint> currentOutline(AppDocument* document, const MatrixOld& viewMatrix);
  // Asks for a repaint of the pixels the outline covers.
  void updateOutlineArea(const GrowArray<CanvasPoint>& points);
};
