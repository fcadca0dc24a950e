/*
 * Implements the select tool. A press records its position, and a release at the same spot picks
 * the layer under the rounded point, makes it current and shows its outline. The outline is a
 * four-line overlay that a single-shot timer hides after outlineDuration ms. Moves are never
 * consumed, so the canvas pans instead. updateOverlay recomputes the outline when the view
 * changes, and repaints cover only the outline's bounds.
 */
#include "interface/canvas/qtLayerPointerTool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>
#include <cmath>

#include "document/AppDocument.h"
#include "interface/canvas/LayerPicking.h"

qtLayerPointerTool::qtLayerPointerTool(QWidget* parent) : qtCanvasTool(parent) {
  // The timer is parented to the tool, so Qt deletes it with the tool.
  outlineTimer = new QTimer(this);
  outlineTimer->setSingleShot(true);
  connect(outlineTimer, &QTimer::timeout, this, &qtLayerPointerTool::hideOutlineTimerFired);
}

qtLayerPointerTool::~qtLayerPointerTool() = default;

bool qtLayerPointerTool::mousePressEventCustom(QMouseEvent* event, AppDocument*,
                                               const MatrixOld&) {
  pressPosition = event->localPos();
  return true;
}

bool qtLayerPointerTool::mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                                                 const MatrixOld& viewMatrix) {
  if (!document) return false;
  // QPointF's equality is fuzzy (relative 1e-12): a drag selects nothing.
  if (event->localPos() != pressPosition) return true;
  DocumentLayer* previous = document->currentLayerInTree();
  // floor(v + 0.5) rounds halves up: 3.5 gives 4 and -0.5 gives 0.
  const float x = float(std::floor(event->localPos().x() + 0.5));
  const float y = float(std::floor(event->localPos().y() + 0.5));
  DocumentLayer* picked =
      pickLayerAtPoint(document, document->master.children, viewMatrix, nullptr, x, y);
  if (!picked) return true;
  // Stopping a pending hide keeps an earlier timer from cutting the new outline short.
  outlineTimer->stop();
  // The old points are kept so that the old outline's area is repainted, erasing it, along with
  // the new one.
  const GrowArray<CanvasPoint> before = outlinePoints;
  document->setCurrentLayer(picked);
  emit changedDrawing();
  if (picked != previous) emit changedCurrentLayer();
  showOutline = true;
  outlinePoints = currentOutline(document, viewMatrix);
  updateOutlineArea(before);
  updateOutlineArea(outlinePoints);
  outlineTimer->start(outlineDuration);
  return true;
}

bool qtLayerPointerTool::mouseMoveEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) {
  return false;
}

GrowArray<CanvasPoint> qtLayerPointerTool::currentOutline(AppDocument* document,
                                                          const MatrixOld& viewMatrix) {
  GrowArray<CanvasPoint> kept;
  const GrowArray<CanvasPoint> all = layerOutlineInCanvas(document, viewMatrix, true);
  // Anything but eight points, as without a current layer, gives an empty outline, which
  // paintEvent skips.
  if (all.count != 8) return kept;
  // Points 0..3 are the image box and 4..7 the content box; the image box is used only when the
  // content is empty.
  const int first = outlineContentIsEmpty(all, document->currentLayerInTree()) ? 0 : 4;
  for (int i = first; i < first + 4; ++i) kept.add(all[i]);
  return kept;
}

void qtLayerPointerTool::updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) {
  outlinePoints = currentOutline(document, viewMatrix);
}

void qtLayerPointerTool::toolDeactivated() {}

void qtLayerPointerTool::hideOutlineTimerFired() {
  showOutline = false;
  // The area is repainted with showOutline false, which erases the outline.
  updateOutlineArea(outlinePoints);
}

void qtLayerPointerTool::updateOutlineArea(const GrowArray<CanvasPoint>& points) {
  // The pen's width, one pixel more for antialiasing and one for truncation.
  const float margin = float(int(lineWidth)) + 2.0f;
  const QRect area = canvasPointsBounds(points, margin, rect());
  if (!area.isEmpty()) update(area);
}

void qtLayerPointerTool::paintEvent(QPaintEvent*) {
  if (!showOutline || outlinePoints.count < 4) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPen pen(accentColor);
  pen.setWidth(int(lineWidth));
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < 4; ++i) {
    // Taking (i + 1) % 4 closes the quad, joining point 3 back to point 0.
    painter.drawLine(truncatedPoint(outlinePoints[i]), truncatedPoint(outlinePoints[(i + 1) % 4]));
  }
}
