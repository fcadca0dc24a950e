/*
 * Turns presses on the transform overlay into one of four drags (rotate, scale, pivot move or
 * layer move) and applies each mouse move to the current layer through the drag helpers.
 * mousePressEventCustom chooses the drag from the points that updateOverlay last computed, or
 * picks a new current layer. mouseMoveEventCustom records the undo step on the drag's first move
 * and then calls the helper for whichever flag is set. Each step that changed something recomputes
 * the points and repaints their old and new bounds, and paintEvent draws everything from that same
 * points array.
 */
#include "interface/canvas/qtLayerTransformTool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRectF>

#include "document/AppDocument.h"
#include "interface/canvas/LayerPicking.h"
#include "interface/canvas/LayerTransformDrag.h"

namespace {

// Shift with no other modifier: Shift held together with Ctrl or Alt does not lock the drag.
bool exactlyShift(const QMouseEvent* event) { return event->modifiers() == Qt::ShiftModifier; }

}  // namespace

qtLayerTransformTool::qtLayerTransformTool(QWidget* parent) : qtCanvasTool(parent) {
  // The three lists hold pointers into `points`, so every recompute of `points` shows through them
  // without rebuilding the lists.
  const int all[] = {kMidLeft,          kMidRight,         kMidTop,
                     kMidBottom,        kBoxTopLeft,       kBoxTopRight,
                     kBoxBottomRight,   kBoxBottomLeft,    kContentTopLeft,
                     kContentTopRight,  kContentBottomRight, kContentBottomLeft,
                     kStalkBase,        kRotationHandle,   kPivotPoint};
  for (int i : all) overlayPoints.add(&points[i]);
  for (int i : {kBoxTopLeft, kBoxTopRight, kBoxBottomRight, kBoxBottomLeft}) {
    boxOutline.add(&points[i]);
  }
  for (int i : {kMidLeft, kMidRight, kMidTop, kMidBottom, kContentTopLeft, kContentTopRight,
                kContentBottomRight, kContentBottomLeft, kRotationHandle, kPivotPoint}) {
    handles.add(&points[i]);
  }
  outlinePen = QPen(accentColor);
  // A cosmetic pen keeps its width in device pixels whatever transform the painter has.
  outlinePen.setWidth(int(lineWidth));
  outlinePen.setCosmetic(true);
  handleBrush = QBrush(whiteColor, Qt::SolidPattern);
}

qtLayerTransformTool::~qtLayerTransformTool() = default;

bool qtLayerTransformTool::wheelEventCustom(QWheelEvent*, AppDocument*, const MatrixOld&) {
  return false;
}

bool qtLayerTransformTool::mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                                                 const MatrixOld& viewMatrix) {
  const QPoint p = event->localPos().toPoint();
  lastMousePosition = pressPosition = p;
  if (!document) return false;
  // Cleared first, so a press that hits nothing leaves no drag from an earlier press active.
  moving = rotating = scaling = pivotDrag = undoPending = false;
  dragHandle = nullptr;
  const CanvasPoint at = toCanvasPoint(p);
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer) {
    startTransform = layer->transformAtFrame(-1);
    const float r = handleHitRadius;
    // Handles that are not drawn are not grabbed.
    if (overlayValid) {
      // Order decides ties: the rotation handle wins first, then the first scale handle in the
      // listed order within the radius, and the pivot only when no scale handle was hit.
      if (canvasDistance(at, points[kRotationHandle]) < r) {
        rotating = true;
      } else {
        for (int i : {kContentTopLeft, kContentTopRight, kContentBottomRight, kContentBottomLeft,
                      kMidLeft, kMidTop, kMidRight, kMidBottom}) {
          if (canvasDistance(at, points[i]) < r) {
            scaling = true;
            dragHandle = &points[i];
            break;
          }
        }
        if (!scaling && canvasDistance(at, points[kPivotPoint]) < r) pivotDrag = true;
      }
    }
    // Any point of the layer's box starts a move, transparent or not.
    if (!rotating && !scaling && !pivotDrag &&
        hitTestLayerAtPoint(layer, viewMatrix, nullptr, false, at.x, at.y)) {
      moving = true;
    }
    // The undo step waits for the first move, so a plain click records nothing.
    if (moving || rotating || scaling || pivotDrag) {
      undoPending = true;
      return true;
    }
  }
  // The press missed the current layer's overlay and box, so the top-level children of master are
  // searched instead; a miss there returns false and the canvas pans.
  const GrowArray<DocumentLayer*> layers = document->master.children;
  DocumentLayer* picked = pickLayerAtPoint(document, layers, viewMatrix, nullptr, at.x, at.y);
  if (!picked) return false;
  document->setCurrentLayer(picked);
  // A Shift-locked move keeps the picked layer on its own row or column.
  startTransform = picked->transformAtFrame(-1);
  emit changedDrawing();
  if (picked != layer) emit changedCurrentLayer();
  moving = undoPending = true;
  return true;
}

bool qtLayerTransformTool::mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                                                const MatrixOld& viewMatrix) {
  const QPoint p = event->localPos().toPoint();
  if (!document) return false;
  DocumentLayer* layer = document->currentLayerInTree();
  if (!layer) return false;
  // The undo step is pushed before the first change of the drag, so it holds the state from before
  // the drag.
  if (undoPending) {
    document->pushLayerTransformUndo();
    undoPending = false;
  }
  // A drag in progress consumes its moves even when a step changes nothing
  // (a step whose result would not be finite is left out), so that the
  // canvas does not pan in the middle of it.
  bool result = false;
  bool changed = false;
  if (pivotDrag) {
    changed = movePivotTo(layer, viewMatrix, p);
    result = true;
  } else if (scaling && dragHandle) {
    const TransformBoxes boxes = transformBoxesOf(layer, layer == &document->master);
    // The pointer difference gives the handle's index in `points`, which is how the helper tells
    // which handle is dragged.
    changed = scaleLayerWithHandle(layer, viewMatrix, boxes, int(dragHandle - points), points,
                                   toCanvasPoint(p), exactlyShift(event));
    result = true;
  } else if (rotating) {
    // The helper receives the rotation and press position from the start of the drag together with
    // the current point, not the previous move.
    changed = rotateLayerWithDrag(layer, startTransform.rotation, points[kPivotPoint],
                                  pressPosition, p, exactlyShift(event));
    result = true;
  } else if (moving && event->buttons() == Qt::LeftButton) {
    changed = moveLayerWithDrag(layer, viewMatrix, p - lastMousePosition, exactlyShift(event),
                                startTransform);
    result = true;
  }
  if (changed) announceDragStep(document, viewMatrix);
  // Updated on every move, drag or not, so the next step's offset starts from the true last
  // position.
  lastMousePosition = p;
  return result;
}

bool qtLayerTransformTool::mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                                                   const MatrixOld& viewMatrix) {
  const QPoint p = event->localPos().toPoint();
  // A release at the exact press position ends a click, not a drag, and picks the layer under the
  // pointer.
  if (moving && p == pressPosition && document) {
    const GrowArray<DocumentLayer*> layers = document->master.children;
    DocumentLayer* picked =
        pickLayerAtPoint(document, layers, viewMatrix, nullptr, float(p.x()), float(p.y()));
    if (picked && picked != document->currentLayerInTree()) {
      document->setCurrentLayer(picked);
      emit changedDrawing();
      emit changedCurrentLayer();
      refreshOverlay(document, viewMatrix);
    }
  }
  // A pivot drag alone sends no changedTransform.
  if (moving || rotating || scaling) emit changedTransform();
  moving = rotating = scaling = pivotDrag = false;
  // A press without a move records nothing: the next hover move must not
  // find the step still pending.
  undoPending = false;
  return false;
}

void qtLayerTransformTool::updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) {
  // Cleared first, so a missing document or layer hides the overlay and disables handle grabbing.
  overlayValid = false;
  DocumentLayer* layer = document ? document->currentLayerInTree() : nullptr;
  if (!layer) return;
  overlayValid = computeTransformOverlay(layer, layer == &document->master, viewMatrix,
                                         float(rotationHandleDistance), points);
}

void qtLayerTransformTool::toolDeactivated() {}

void qtLayerTransformTool::announceDragStep(AppDocument* document, const MatrixOld& viewMatrix) {
  emit changedCurrentLayerOnly(QRect());
  emit changedDrawing();
  refreshOverlay(document, viewMatrix);
}

void qtLayerTransformTool::refreshOverlay(AppDocument* document, const MatrixOld& viewMatrix) {
  // Handles reach handleRadius past their points; one more pixel for the
  // antialiased pen and one for truncation.
  const float margin = handleRadius + float(int(lineWidth)) + 2.0f;
  // The bounds are taken both before and after the recompute so that handles left at their old
  // positions are repainted away.
  const QRect before =
      overlayValid ? canvasPointsBounds(points, kTransformOverlayPointCount, margin, rect()) : QRect();
  updateOverlay(document, viewMatrix);
  const QRect after =
      overlayValid ? canvasPointsBounds(points, kTransformOverlayPointCount, margin, rect()) : QRect();
  if (!before.isEmpty()) update(before);
  if (!after.isEmpty()) update(after);
}

void qtLayerTransformTool::paintEvent(QPaintEvent*) {
  if (!overlayValid) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(outlinePen);
  painter.setBrush(Qt::NoBrush);
  auto line = [&painter](const CanvasPoint& a, const CanvasPoint& b) {
    painter.drawLine(truncatedPoint(a), truncatedPoint(b));
  };
  // Wrapping with the modulo closes the outline back to its first corner.
  for (int i = 0; i < boxOutline.count; ++i) {
    line(*boxOutline[i], *boxOutline[(i + 1) % boxOutline.count]);
  }
  const int content[4] = {kContentTopLeft, kContentTopRight, kContentBottomRight,
                          kContentBottomLeft};
  for (int i = 0; i < 4; ++i) line(points[content[i]], points[content[(i + 1) % 4]]);
  line(points[kStalkBase], points[kRotationHandle]);
  painter.setBrush(handleBrush);
  const double r = handleRadius;
  for (int i = 0; i < handles.count; ++i) {
    const CanvasPoint& h = *handles[i];
    // A point that is not finite has no place to be drawn, so its handle is skipped.
    if (!isFinitePoint(h)) continue;
    painter.drawEllipse(QRectF(double(h.x) - r, double(h.y) - r, 2.0 * r, 2.0 * r));
  }
}
