/*
 * Carries out the shapes tool's drag. The press rebuilds and copies the current bitmap frame's
 * full image, opens an undo step, marks the frame's content bounds full and keeps a history mark.
 * Each left-button move first copies back, from that copy, the box the previous move drew, then
 * draws the rectangle or disc from the press point to the pointer, and reports the union of both
 * boxes. dragStillOwns stops the drag when the frame image, document, image size or history mark
 * no longer match the press. The release shows any refusal, recomputes the bounds and records the
 * undo step; press, release and deactivation all reset savedFrame_, savedDocument_ and drawnBox_.
 */
#include "interface/canvas/qtShapesTool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>
#include <cstring>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTransform.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/CanvasUpdateRect.h"
#include "interface/canvas/LayerImageStroke.h"
#include "interface/canvas/LayerPicking.h"
#include "interface/canvas/ShapeGeometry.h"
#include "interface/canvas/ToolMessage.h"

namespace {

// Mapped points beyond this many image pixels draw nothing: every width,
// height and corner of the shapes then fits int32 (images are far smaller).
constexpr float kPointLimit = 536870912.0f;  // 2^29

// NaN and infinities fail isfinite, so a degenerate mapping draws nothing.
bool usablePoint(const MatrixPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kPointLimit &&
         std::fabs(p.y) <= kPointLimit;
}

// A paint colour component on 0..1: clamped to 0..255 first (NaN gives 0),
// as the colour may come from a damaged setting.
double unitComponent(float c) {
  // Negative values also give 0; for example, 51 gives 0.2 and 300 gives 1.0.
  if (!(c > 0.0f)) return 0.0;
  if (c > 255.0f) return 1.0;
  return c / 255.0;
}

// The pixels of `box` copied from `from` into `to` (same size).
void restoreBox(IntImage& to, const IntImage& from, const IntImage::Bounds& box) {
  // The box is empty after a press or a skipped draw, so nothing is copied. Boxes come clipped to
  // the full image, whose size dragStillOwns has matched to the copy. At 4 bytes a pixel, a width
  // of 10 copies 40 bytes per row.
  if (box.width <= 0 || box.height <= 0) return;
  const size_t rowBytes = static_cast<size_t>(box.width) * 4;
  for (int y = box.y; y < box.y + box.height; ++y)
    std::memcpy(to.data + to.sampleOffset(box.x, y), from.data + from.sampleOffset(box.x, y),
                rowBytes);
}

// Null only for LayerRefusal::None, so the release then shows no message.
const char* refusalText(AppDocument* document) {
  switch (layerRefusalOf(document)) {
    case LayerRefusal::NoLayer:
      return "No layer is selected to paint a shape in. Please choose or create a layer in the "
             "layers window.";
    case LayerRefusal::Master:
      return "You can't paint shapes in the master layer. Please choose or create another layer.";
    case LayerRefusal::Hidden:
      return "You can't paint shapes in hidden layers. Please make the layer visible or choose "
             "another layer.";
    case LayerRefusal::Reference:
      return "You can't paint shapes in reference layers. Please make the layer not a reference "
             "layer or choose another layer.";
    case LayerRefusal::NotBitmap:
      return "You can only paint shapes in pixel-based layers. Please choose or create another "
             "layer.";
    case LayerRefusal::None:
      break;
  }
  return nullptr;
}

}  // namespace

qtShapesTool::qtShapesTool(QWidget* parent) : qtCanvasTool(parent) {}

qtShapesTool::~qtShapesTool() = default;

void qtShapesTool::updateModes(Qt::KeyboardModifiers modifiers) {
  // Masked needs exactly Control; erase needs Alt and Shift and must not be masked, so
  // Control+Alt+Shift erases.
  maskedMode = modifiers == Qt::ControlModifier;
  eraseMode = !maskedMode && (modifiers & Qt::AltModifier) && (modifiers & Qt::ShiftModifier);
}

bool qtShapesTool::dragStillOwns(const FrameImageDataBitmap* image,
                                 const AppDocument* document) const {
  // The copy is usable only for the same frame image and document, an unchanged size, and no
  // history change since the press.
  return image && image == savedFrame_ && document == savedDocument_ && image->fullImage &&
         image->fullImage->width == savedImage.width &&
         image->fullImage->height == savedImage.height && historyMarkOf(document) == savedMark_;
}

bool qtShapesTool::mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                                         const MatrixOld& viewMatrix) {
  // Cleared first, so a press on a layer without a bitmap frame image, or whose full image fails
  // to build, leaves no copy a move could accept.
  savedFrame_ = nullptr;
  savedDocument_ = nullptr;
  drawnBox_ = {};
  if (FrameImageDataBitmap* image = currentBitmapFrameImage(document, false)) {
    image->rebuildFullImage(&document->imageBuffers);
    if (image->fullImage) {
      savedImage = *image->fullImage;
      savedFrame_ = image;
      savedDocument_ = document;
    }
  }
  // The first press point stays the anchor; later entries do not move it.
  pressPoints.add(event->localPos());
  updateModes(event->modifiers());
  // The mark is taken after the undo step opens and the bounds are set, so only changes after the
  // press make dragStillOwns fail.
  beginLayerImageUndo(document);
  setFrameContentBoundsToFull(document);
  savedMark_ = historyMarkOf(document);
  // The press draws at once through the move path, starting from the anchor itself.
  return mouseMoveEventCustom(event, document, viewMatrix);
}

bool qtShapesTool::mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                                        const MatrixOld& viewMatrix) {
  currentPos = event->localPos();
  updateModes(event->modifiers());
  // Without exactly the left button, or once the drag has ended or frozen, a move only repaints
  // the overlay.
  if (event->buttons() != Qt::LeftButton || pressPoints.count == 0) {
    update();
    return true;
  }
  DocumentLayer* layer = document ? document->currentLayerInTree() : nullptr;
  FrameImageDataBitmap* image = currentBitmapFrameImage(document, true);
  // A missing layer, a non-bitmap frame or a reference layer draws nothing but still reports a
  // change; the release shows the refusal.
  if (!layer || !image || layer->reference) {
    emit changedDrawing();
    update();
    return true;
  }
  // The press's copy belongs to another frame image or history state (a
  // tool, layer, frame or undo change mid-drag): the drag freezes.
  if (!dragStillOwns(image, document)) {
    pressPoints.clear();
    update();
    return true;
  }
  IntImage& full = *image->fullImage;
  const IntImage::Bounds restored = drawnBox_;
  // The previous move's shape is undone before anything else, so each move shows a single shape.
  restoreBox(full, savedImage, restored);
  // Cleared, so it names only what this move draws; if nothing is drawn, the next move restores
  // nothing.
  drawnBox_ = {};

  // View matrix times the layer's transform at the current frame about its image centre, then
  // inverted: widget positions become image pixels. If it cannot be inverted, the restore above
  // still erases the old shape.
  MatrixOld toImage = viewMatrix;
  toImage.multiply(matrixFromTransform(layer->transformAtFrame(-1), layer->getImageCenter()));
  const bool invertible = toImage.invert();
  const QPointF anchor = pressPoints[0];
  const MatrixPoint a = toImage.mapPoint(float(anchor.x()), float(anchor.y()), 0.0f);
  const MatrixPoint b = toImage.mapPoint(float(currentPos.x()), float(currentPos.y()), 0.0f);
  if (invertible && usablePoint(a) && usablePoint(b)) {
    // Drawing codes: 2 recolours existing pixels, 1 erases, 0 paints.
    const int mode = maskedMode ? 2 : (eraseMode ? 1 : 0);
    const double red = unitComponent(currentPaintColor.r);
    const double green = unitComponent(currentPaintColor.g);
    const double blue = unitComponent(currentPaintColor.b);
    const double alpha = unitComponent(currentPaintColor.a);
    if (shapeMode == SHAPE_CIRCLE) {
      // The centre is truncated and the radius is the anchor-to-pointer distance; anchor (10,10)
      // and pointer (13,14) give r = 5.
      const int cx = static_cast<int>(a.x);
      const int cy = static_cast<int>(a.y);
      const float dx = a.x - b.x, dy = a.y - b.y;
      const float r = std::sqrt(dx * dx + dy * dy);
      full.drawSoftDisc(cx, cy, mode, red, green, blue, alpha, r, r);
      drawnBox_ = shapeDiscBox(cx, cy, r, full.width, full.height);
    } else {
      // Exactly Shift squares the rectangle.
      const IntImage::Bounds rect =
          shapeRectangle({a.x, a.y}, {b.x, b.y}, event->modifiers() == Qt::ShiftModifier);
      full.fillRect(rect.x, rect.y, rect.width, rect.height, mode, red, green, blue, alpha);
      drawnBox_ = clippedToImage(rect, full.width, full.height);
    }
  }
  // The union covers the pixels the restore put back as well as the new shape.
  emit changedCurrentLayerOnly(qRectOfBounds(unitedBoxes(restored, drawnBox_)));
  emit changedDrawing();
  update();
  return true;
}

bool qtShapesTool::mouseReleaseEventCustom(QMouseEvent*, AppDocument* document, const MatrixOld&) {
  // A refusal does not stop the release from closing the undo step opened at the press.
  const char* refusal = refusalText(document);
  if (refusal) {
    GrowArray<GrowString> buttons;
    showToolMessage(this, GrowString(refusal), buttons);
  }
  // Bounds are made exact before the step is recorded.
  recomputeFrameContentBounds(document);
  recordLayerImageUndo(document);
  pressPoints.clear();
  savedFrame_ = nullptr;
  savedDocument_ = nullptr;
  drawnBox_ = {};
  update();
  return true;
}

void qtShapesTool::updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) {
  layerOutline = layerOutlineInCanvas(document, viewMatrix, false);
}

bool qtShapesTool::escapePressed() {
  // Later moves then only repaint; pixels already drawn stay, and the release still records the
  // step.
  if (pressPoints.count == 0) return false;
  pressPoints.clear();
  update();
  return true;
}

void qtShapesTool::toolDeactivated() {
  // Frees the press's copy, which is not needed between drags.
  savedImage.freePixels();
  pressPoints.clear();
  savedFrame_ = nullptr;
  savedDocument_ = nullptr;
  drawnBox_ = {};
}

void qtShapesTool::paintEvent(QPaintEvent*) {
  // Draws the first four outline points, the image box; with fewer points there is nothing to
  // draw.
  if (layerOutline.count < 4) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(accentColor, static_cast<int>(lineWidth)));
  painter.setBrush(Qt::NoBrush);
  const QPoint corners[4] = {truncatedPoint(layerOutline[0]), truncatedPoint(layerOutline[1]),
                             truncatedPoint(layerOutline[2]), truncatedPoint(layerOutline[3])};
  painter.drawPolygon(corners, 4);
}
