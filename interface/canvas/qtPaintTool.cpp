/*
 * Paints, erases, fills or draws straight lines into the current bitmap layer's frame image, and
 * previews the brush under a hovering pointer. A press either starts a freehand stroke or anchors
 * and draws a line. Every press and move goes through paintMove, which converts the pointer and
 * brush radius into document coordinates and then into the layer image through the inverse of the
 * layer's transform. paintMove writes each segment once per repeat offset given by the tile mode.
 * Real writes pass through strokeBounds_ and the layer image undo, which is begun in beginStroke
 * and recorded on release. Hover moves instead draw into a copy held by a private preview layer,
 * which is substituted for the current layer while the change is announced.
 */
#include "interface/canvas/qtPaintTool.h"

#include <QCursor>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTransform.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/CanvasToolLook.h"
#include "interface/canvas/CanvasUpdateRect.h"
#include "interface/canvas/LayerImageStroke.h"
#include "interface/canvas/LayerPicking.h"
#include "interface/canvas/PaintStrokeGeometry.h"
#include "interface/canvas/ShapeGeometry.h"
#include "interface/canvas/ToolMessage.h"

// Any other mode, fill and pencil among them, uses the ordinary paint brush.
int32_t brushTypeOfPaintToolMode(int32_t mode) {
  if (mode == PAINT_TOOL_MASKED_BRUSH) return BRUSH_MASKED;
  if (mode == PAINT_TOOL_ERASE) return BRUSH_ERASE;
  return BRUSH_PAINT;
}

namespace {

// Compares all sixteen entries exactly with a default-constructed MatrixOld; any nonzero rotation
// or fractional scale counts as not identity.
bool isIdentity(const MatrixOld& m) {
  const MatrixOld identity;
  for (int k = 0; k < 16; ++k)
    if (m.m[k] != identity.m[k]) return false;
  return true;
}

FloatPoint mapped(const MatrixOld& m, float x, float y) {
  const MatrixPoint p = m.mapPoint(x, y, 0.0f);
  return {p.x, p.y};
}

// The layer the move paints into is visible, not a reference layer, and a
// bitmap layer with a frame image in force that holds pixels: that image,
// with its full image rebuilt; else null.
FrameImageDataBitmap* paintableFrame(AppDocument* document) {
  DocumentLayer* layer = document ? document->currentLayerInTree() : nullptr;
  if (!layer || layer->reference) return nullptr;
  FrameImageDataBitmap* frame = currentBitmapFrameImage(document, true);
  if (!frame) return nullptr;
  frame->rebuildFullImage(&document->imageBuffers);
  return frame->fullImage ? frame : nullptr;
}

// None, and any value not listed, yield null, and the release then shows no message.
const char* refusalText(AppDocument* document) {
  switch (layerRefusalOf(document)) {
    case LayerRefusal::NoLayer:
      return "No layer is selected to paint in. Please choose or create a layer in the layers "
             "window.";
    case LayerRefusal::Master:
      return "You can't paint in the master layer. Please choose or create another layer.";
    case LayerRefusal::Hidden:
      return "You can't paint in hidden layers. Please make the layer visible or choose another "
             "layer.";
    case LayerRefusal::Reference:
      return "You can't paint in reference layers. Please make the layer not a reference layer "
             "or choose another layer.";
    case LayerRefusal::NotBitmap:
      return "You can only paint in pixel-based layers. Please choose or create another layer.";
    case LayerRefusal::None:
      break;
  }
  return nullptr;
}

}  // namespace

qtPaintTool::qtPaintTool(QWidget* parent) : qtCanvasTool(parent) {
  cursorLabel = new QLabel(this);
  cursorLabel->move(0, 0);
  cursorLabel->hide();
  setBrushRadius(defaultRadius);
  setStyleSheet(kTransparentBackgroundStyle);
}

qtPaintTool::~qtPaintTool() {
  disconnect();
  toolDeactivated();
}

// The cursor image depends on the mode, so it is rebuilt here at the current radius.
void qtPaintTool::setMode(int32_t newMode) {
  mode = newMode;
  toolBrush.type = brushTypeOfPaintToolMode(newMode);
  setBrushRadius(toolBrush.radius);
}

void qtPaintTool::setBrushRadius(float radius) {
  // The radius is clamped to [minimumRadius, maximumRadius] before both the cursor and the brush
  // use it.
  const float r = std::max(minimumRadius, std::min(maximumRadius, radius));
  QPixmap pixmap;
  if (mode == PAINT_TOOL_FILL) {
    // A missing image leaves an empty cursor.
    pixmap = QPixmap(":/img/button_fill_icon.png");
    // The icon is treated as a double-resolution image, so the label is sized to half its pixel
    // size.
    pixmap.setDevicePixelRatio(2.0);
    cursorLabel->setPixmap(pixmap);
    cursorLabel->resize(pixmap.width() / 2, pixmap.height() / 2);
    toolBrush.radius = r;
    return;
  }
  // The offset leaves room for half the pen width plus three pixels around the circle. With a pen
  // width of 2 and a radius of 10, the offset is 4 and the side is 28, and the 20-pixel circle
  // spans from 4 to 24.
  const int offset = int(3.0f + cursorPenWidth * 0.5f);
  // The pencil cursor is a fixed 21-pixel cross, with lines from 0 to 20 crossing at 10.
  const int side = mode == PAINT_TOOL_PENCIL ? 21 : int(2.0f * (r + float(offset)));
  pixmap = QPixmap(side, side);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accentColor, int(cursorPenWidth)));
    if (mode == PAINT_TOOL_PENCIL) {
      painter.drawLine(10, 0, 10, 20);
      painter.drawLine(0, 10, 20, 10);
    } else {
      const int diameter = int(2.0f * r);
      painter.drawEllipse(offset, offset, diameter, diameter);
    }
  }
  cursorLabel->setPixmap(pixmap);
  cursorLabel->resize(pixmap.size());
  toolBrush.radius = r;
}

void qtPaintTool::documentChanged(AppDocument* newDocument, const MatrixOld&) {
  document = newDocument;
  if (newDocument) emit changedDrawing();
}

bool qtPaintTool::wheelEventCustom(QWheelEvent* event, AppDocument*, const MatrixOld&) {
  // Without Ctrl the wheel is left to the canvas; with it the wheel resizes the brush and the
  // event is consumed.
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  float delta = float(event->pixelDelta().y());
  // Devices that report no pixel delta fall back to the angle delta.
  if (delta == 0.0f) delta = float(event->angleDelta().y());
  setBrushRadius(wheelBrushRadius(toolBrush.radius, delta));
  centreLabel();
  update();
  return true;
}

bool qtPaintTool::mousePressEventCustom(QMouseEvent* event, AppDocument* eventDocument,
                                        const MatrixOld& viewMatrix) {
  const bool anchorPress = isAnchorPress(event->buttons(), event->modifiers());
  // A line is pending when two anchor points exist, set by an earlier anchor press.
  const bool linePending = anchorPoints.count == 2;
  // An ordinary press drops any pending line and starts a fresh freehand stroke from this point.
  if (!anchorPress && !linePending) {
    anchorPoints.clear();
    strokePoints.clear();
    beginStroke(eventDocument);
    return paintMove(event, eventDocument, viewMatrix, false);
  }
  bool result = true;
  // A press while a line is pending paints that line as one stroke, from the anchor to the
  // pointer.
  if (linePending) {
    beginStroke(eventDocument);
    result = paintMove(event, eventDocument, viewMatrix, anchorPress);
  }
  FloatPoint anchor;
  if (anchorPoints.count > 0) {
    // The next anchor is the end of the line just painted (anchorPoints[1], after any snapping),
    // so lines chain end to end.
    anchor = anchorPoints[anchorPoints.count - 1];
  } else {
    MatrixOld inverseView = viewMatrix;
    inverseView.invert();
    anchor = mapped(inverseView, float(event->localPos().x()), float(event->localPos().y()));
  }
  anchorPoints.clear();
  // Both anchors start at the same point, and later moves overwrite the second one.
  if (anchorPress) {
    anchorPoints.add(anchor);
    anchorPoints.add(anchor);
  }
  return result;
}

void qtPaintTool::beginStroke(AppDocument* eventDocument) {
  // The step keeps only the tiles the stroke's writes reach (paintMove
  // announces each), so a press costs the same on any size of document.
  beginLayerImageUndo(eventDocument, UndoCommandDocumentLayerImage::Keeps::TouchedArea);
  // strokeBounds_ and the frame content bounds are set up before the first write of the stroke.
  strokeBounds_.startStroke(eventDocument);
  setFrameContentBoundsToFull(eventDocument);
  emit startingPaintStroke();
}

bool qtPaintTool::mouseMoveEventCustom(QMouseEvent* event, AppDocument* eventDocument,
                                       const MatrixOld& viewMatrix) {
  return paintMove(event, eventDocument, viewMatrix, false);
}

bool qtPaintTool::paintMove(QMouseEvent* event, AppDocument* eventDocument,
                            const MatrixOld& viewMatrix, bool anchorPress) {
  DocumentLayer* layer = eventDocument ? eventDocument->currentLayerInTree() : nullptr;
  if (!layer) return true;

  const Qt::KeyboardModifiers modifiers = event->modifiers();
  const PaintModifierFlags flags = paintModifierFlags(modifiers);
  // These modifier flags are stored so that the brush type below and later events see the keys
  // held on this event.
  maskModifier = flags.mask;
  eraseModifier = flags.erase;
  fillModifier = flags.fill;

  MatrixOld inverseView = viewMatrix;
  inverseView.invert();
  toolBrush.color[0] = currentPaintColor.r;
  toolBrush.color[1] = currentPaintColor.g;
  toolBrush.color[2] = currentPaintColor.b;
  toolBrush.color[3] = currentPaintColor.a;
  strokeBrush = toolBrush;
  if (mode == PAINT_TOOL_PENCIL) {
    // The pencil radius comes from the document size and its pixel width, not from the view zoom.
    strokeBrush.radius = pencilStrokeRadius(eventDocument->width, eventDocument->pixelWidth);
  } else {
    // View pixels to document pixels.
    const FloatPoint a = mapped(inverseView, toolBrush.radius, 0.0f);
    const FloatPoint o = mapped(inverseView, 0.0f, 0.0f);
    const float dx = a.x - o.x, dy = a.y - o.y;
    strokeBrush.radius = std::sqrt(dx * dx + dy * dy);
  }
  strokeBrush.type = strokeBrushType(toolBrush.type, flags);

  const QRect oldLabel = cursorLabel->geometry();
  lastMousePosition = event->localPos();
  // The pointer position in document coordinates.
  FloatPoint p = mapped(inverseView, float(lastMousePosition.x()), float(lastMousePosition.y()));
  if (anchorPoints.count == 2) {
    // Shift alone snaps the line end, and the moving end of a pending line follows the pointer.
    if (modifiers == Qt::ShiftModifier) p = snappedLineEnd(anchorPoints[0], p);
    anchorPoints[1] = p;
  }
  centreLabel();

  GrowArray<FloatPoint> points;
  // A pending line paints from anchor to pointer, a stroke in progress paints the segment from its
  // last point, and the first event paints a single dab.
  if (anchorPoints.count == 2) {
    points = anchorPoints;
  } else if (strokePoints.count > 0) {
    points.add(strokePoints[strokePoints.count - 1]);
    points.add(p);
  } else {
    points.add(p);
  }

  const float width = float(eventDocument->width), height = float(eventDocument->height);
  // The extra pixel on the radius keeps the tile range from missing segments that only just reach
  // a neighbouring repeat.
  const TileOffsets offsets = tileOffsetsOf(points.data, points.count, strokeBrush.radius + 1.0f,
                                            width, height, tileMode);
  // Hovering, or holding any buttons other than the left alone, gives a preview unless this is an
  // anchor press.
  const bool preview = event->buttons() != Qt::LeftButton && !anchorPress;
  const bool fill = fillModifier || mode == PAINT_TOOL_FILL;

  // Only into the document the tool was given, and only when it is the one
  // the event is for.
  AppDocument* target = document == eventDocument ? document : nullptr;
  FrameImageDataBitmap* frame = paintableFrame(target);
  // Before the preview layer exists, a preview paints nothing.
  if (preview && !previewLayer) frame = nullptr;

  // Document coordinates into the image's pixels; a layer scaled to nothing
  // has no such map and is not painted.
  const MatrixOld layerMatrix =
      matrixFromTransform(layer->transformAtFrame(-1), layer->getImageCenter());
  MatrixOld toImage = layerMatrix;
  const bool identity = isIdentity(layerMatrix);
  if (!identity && !toImage.invert()) frame = nullptr;
  const MatrixOld* matrix = identity ? nullptr : &toImage;

  FrameImageDataBitmap* into = nullptr;
  // The preview copies the frame's pixels and content bounds into its own image, and takes the
  // layer's transform as a key at its current frame so that it lines up with the layer.
  if (frame && preview) {
    setLayerPreviewSubstitute(target, previewLayer, layer);
    previewListedIn_ = target;
    // IntImage assignment keeps the preview's buffer while the shape holds.
    *previewImage->fullImage = *frame->fullImage;
    previewImage->minX = frame->minX;
    previewImage->maxX = frame->maxX;
    previewImage->minY = frame->minY;
    previewImage->maxY = frame->maxY;
    previewLayer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, -1, true);
    previewLayer->frames[previewLayer->currentFrame].transform = layer->transformAtFrame(-1);
    into = previewImage;
  } else if (frame) {
    // A real write ends any preview substitution first, so the layer itself is what gets shown.
    removePreviewSubstitutes();
    strokeBounds_.beginWrite(frame, target);
    into = frame;
  }

  IntImage::Bounds written;
  if (into) {
    IntImage* image = into->fullImage;
    const AlphaWrite kind = alphaWriteOf(fill, strokeBrush.type, strokeBrush.color[3]);
    // Paint and masked segments write the same bytes wherever they cover the
    // whole image, so once one offset did the rest need not.
    const bool coverSkips = !fill && strokeBrush.type != BRUSH_ERASE;
    bool wroteWhole = false;
    GrowArray<FloatPoint> shifted = points;
    // Each repeat offset in the tile range gets its own copy of the points. Once a segment is
    // found to cover the whole image, the remaining offsets are skipped.
    for (int32_t i = offsets.i0; i <= offsets.i1 && !wroteWhole; ++i) {
      for (int32_t j = offsets.j0; j <= offsets.j1 && !wroteWhole; ++j) {
        for (int k = 0; k < points.count; ++k)
          shifted[k] = {points[k].x - float(i) * width, points[k].y - float(j) * height};
        IntImage::Bounds box;
        if (fill) {
          // Where a flood fill goes is known only once it went there.
          if (into == frame)
            keepLayerImageBeforeWrite(target, frame, {0, 0, image->width, image->height});
          // The fill seeds from the last point, which is the current pointer or the end of the
          // line.
          const FloatPoint& seed = shifted[shifted.count - 1];
          box = strokeBrush.fillColorRGBA8(image, matrix, seed.x, seed.y);
        } else {
          const IntImage::Bounds reach = strokeReachInImage(
              shifted.data, shifted.count, strokeBrush.radius, matrix, image->width, image->height);
          // An offset whose stroke misses the image is skipped, so it neither keeps undo tiles nor
          // writes.
          if (reach.width <= 0) continue;
          // The area the stroke reaches is kept for undo before it is written.
          if (into == frame) keepLayerImageBeforeWrite(target, frame, reach);
          box = strokeBrush.fillConvexRasterPixelsRGBA8(image, &shifted, matrix);
          if (coverSkips && box == IntImage::Bounds{0, 0, image->width, image->height}) {
            for (int k = 0; k < shifted.count && !wroteWhole; ++k)
              wroteWhole = dabCoversImage(shifted[k], strokeBrush.radius, matrix, image->width,
                                          image->height);
          }
        }
        // The preview's bounds are widened directly, while real writes report to strokeBounds_,
        // which keeps the layer's bounds exact.
        if (into == previewImage) {
          int32_t bounds[4] = {into->minX, into->maxX, into->minY, into->maxY};
          unitedContentBounds(bounds, box);
          into->minX = bounds[0];
          into->maxX = bounds[1];
          into->minY = bounds[2];
          into->maxY = bounds[3];
        } else {
          strokeBounds_.afterWrite(into, kind, box);
        }
        // The union of every offset's box is what changedCurrentLayerOnly reports as changed.
        written = unitedBoxes(written, box);
      }
    }
  }

  // Only the latest point is kept, so the next move paints the segment that starts from it.
  strokePoints.clear();
  strokePoints.add(p);
  emit changedCurrentLayerOnly(qRectOfBounds(written));
  const bool pixelized = eventDocument->pixelPreview;
  // The whole drawing is announced, in pixel-preview size when that preview is on.
  emit changedDrawingRect(QRect(0, 0, pixelized ? eventDocument->pixelWidth : eventDocument->width,
                                pixelized ? eventDocument->pixelHeight : eventDocument->height));
  // Both the old and the new cursor label areas are repainted, so the cursor leaves no trail.
  update(oldLabel);
  update(cursorLabel->geometry());
  removePreviewSubstitutes();
  return true;
}

bool qtPaintTool::mouseReleaseEventCustom(QMouseEvent*, AppDocument* eventDocument,
                                          const MatrixOld&) {
  // The refusal is shown once, on release, rather than on every move of a stroke that could not
  // paint.
  if (const char* text = refusalText(eventDocument)) {
    GrowArray<GrowString> buttons;
    showToolMessage(this, GrowString(text), buttons);
  }
  // Shown only while the pointer is over the tool.
  if (rect().contains(mapFromGlobal(QCursor::pos()))) cursorLabel->show();
  // The bounds the moves kept exact stand: no scan of the whole image.
  strokeBounds_.endStroke(eventDocument);
  // A stroke that changed no pixel is no change and records nothing.
  recordLayerImageUndo(eventDocument);
  strokePoints.clear();
  return true;
}

void qtPaintTool::updateOverlay(AppDocument* overlayDocument, const MatrixOld& viewMatrix) {
  // The last argument is passed as true on every call from this tool.
  outlinePoints = layerOutlineInCanvas(overlayDocument, viewMatrix, true);
}

void qtPaintTool::paintEvent(QPaintEvent*) {
  // Fewer than four corners means there is no layer outline to draw.
  if (outlinePoints.count < 4) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(accentColor, int(lineWidth)));
  painter.setBrush(Qt::NoBrush);
  const QPoint corners[4] = {truncatedPoint(outlinePoints[0]), truncatedPoint(outlinePoints[1]),
                             truncatedPoint(outlinePoints[2]), truncatedPoint(outlinePoints[3])};
  painter.drawPolygon(corners, 4);
}

void qtPaintTool::showEvent(QShowEvent* event) {
  // The cursor is rebuilt on show, because hideEvent clears it.
  setBrushRadius(toolBrush.radius);
  event->ignore();
}

void qtPaintTool::hideEvent(QHideEvent* event) {
  cursorLabel->setPixmap(QPixmap());
  event->ignore();
}

void qtPaintTool::enterEventCustom(QEvent* event, AppDocument*) {
  cursorLabel->show();
  event->ignore();
}

void qtPaintTool::leaveEventCustom(QEvent* event, AppDocument*) {
  cursorLabel->hide();
  event->ignore();
}

bool qtPaintTool::escapePressed() {
  if (anchorPoints.count != 2) return false;
  anchorPoints.clear();
  update();
  return true;
}

void qtPaintTool::toolActivated(AppDocument* newDocument) {
  // The preview layer is made once, as a 10 by 10 transparent bitmap. previewImage points into it,
  // so the two are cleared together in toolDeactivated.
  if (!previewLayer) {
    IntImage pixels(10, 10, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    pixels.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    previewLayer = new DocumentLayer(new FrameImageDataBitmap(&pixels), GrowString("Preview Layer"));
    previewImage = static_cast<FrameImageDataBitmap*>(previewLayer->frames[0].image);
  }
  document = newDocument;
  // Stroke bounds from a previous activation are discarded.
  strokeBounds_.restart();
  setBrushRadius(toolBrush.radius);
  if (!rect().contains(mapFromGlobal(QCursor::pos()))) cursorLabel->hide();
}

void qtPaintTool::toolDeactivated() {
  removePreviewSubstitutes();
  document = nullptr;
  delete previewLayer;
  previewLayer = nullptr;
  previewImage = nullptr;
  emit changedDrawing();
}

void qtPaintTool::increaseBrushRadius() {
  setBrushRadius(float(double(toolBrush.radius) * 1.15));
  centreLabel();
  update();
}

void qtPaintTool::decreaseBrushRadius() {
  // This factor is the reciprocal of the 1.15 used when increasing, so one step up followed by one
  // step down returns the same radius, up to rounding and the clamp.
  setBrushRadius(float(double(toolBrush.radius) * 0.8695652173913044));
  centreLabel();
  update();
}

void qtPaintTool::setLayerPreviewSubstitute(AppDocument* target, DocumentLayer* substitute,
                                            DocumentLayer* layer) {
  GrowArray<LayerSubstitute>& pairs = target->previewSubstitutes;
  // A pair for the same substitute or for the same layer is overwritten, so repeated previews
  // never add duplicate entries.
  for (int k = 0; k < pairs.count; ++k) {
    if (pairs[k].substitute == substitute || pairs[k].replaced == layer) {
      pairs[k] = {substitute, layer};
      return;
    }
  }
  pairs.add({substitute, layer});
}

void qtPaintTool::removePreviewSubstitutes() {
  if (!previewListedIn_) return;
  GrowArray<LayerSubstitute>& pairs = previewListedIn_->previewSubstitutes;
  // The loop walks backwards, so removeAt does not shift entries that have not been checked yet.
  for (int k = pairs.count - 1; k >= 0; --k)
    if (pairs[k].substitute == previewLayer) pairs.removeAt(k);
  previewListedIn_ = nullptr;
}

void qtPaintTool::centreLabel() {
  // The label is centred on the last pointer position in widget coordinates.
  cursorLabel->move(int(lastMousePosition.x() - cursorLabel->width() / 2.0),
                    int(lastMousePosition.y() - cursorLabel->height() / 2.0));
}
