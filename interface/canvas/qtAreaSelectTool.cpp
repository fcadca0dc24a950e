/*
 * A Qt canvas tool for making, changing and using an area selection held in areaSelection. A press
 * outside the selection starts a rectangle that replaces the selection, or with Shift or Alt+Shift
 * is added to or subtracted from the selection at press. A press inside lifts the selected pixels
 * and moves them, and the release records one undo step. A 200 ms timer animates dashed marching
 * ants, whose widget paths and dirty region are cached by selection revision, snap factor and
 * view. Pixel commands (same colour, filled pixels, invert) build a grid mask and trace its
 * outline; delete, fill and new-layer commands act on the current bitmap frame. pendingLiftStep
 * holds the image step made at a lift until recordPendingLift hands it to the history or
 * dropPendingLift deletes it.
 */
#include "interface/canvas/qtAreaSelectTool.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <cstring>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/undo/UndoCommandDocumentLayerImage.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/LayerImageStroke.h"
#include "interface/canvas/SameColorRegion.h"
#include "interface/canvas/SelectedPixels.h"
#include "interface/canvas/SelectionMask.h"
#include "interface/widgets/StyleSheets.h"
#include "interface/widgets/qtColorChooser.h"
#include "std_core/ContentBounds.h"
#include "std_core/StoreSample.h"

namespace {

// Room around a stroked line for its width and antialiasing.
constexpr int kStrokeMargin = 3;
// Beyond this many edges a tick repaints the outline's bounding box instead
// of one strip per edge.
constexpr int kMaxOutlineStrips = 256;

// Exact equality, so Shift together with any other modifier is not add mode.
bool exactlyShift(Qt::KeyboardModifiers m) { return m == Qt::ShiftModifier; }
bool exactlyAltShift(Qt::KeyboardModifiers m) {
  return m == (Qt::AltModifier | Qt::ShiftModifier);
}

// Normalizing makes the edge direction irrelevant; a horizontal or vertical edge at whole
// coordinates has no extent across it, so the margin alone gives it a thickness of
// 2·kStrokeMargin.
QRect stripAround(QPointF a, QPointF b) {
  return QRectF(a, b).normalized().toAlignedRect().adjusted(-kStrokeMargin, -kStrokeMargin,
                                                            kStrokeMargin, kStrokeMargin);
}

// The box the badge's lines (3 pixels wide) cover beside a cursor at c.
QRect badgeBox(QPoint c) { return QRect(c.x() + 3, c.y() - 13, 15, 15); }

// The image step of the fills of one selection. It holds a token whose
// expiry tells the tool that the history has deleted the step, so that its
// address is never compared once it may have been reused.
class SelectionFillStep : public UndoCommandDocumentLayerImage {
 public:
  using UndoCommandDocumentLayerImage::UndoCommandDocumentLayerImage;
  // fillStepAlive is a weak reference to this token, so it expires when the history destroys the
  // step.
  std::shared_ptr<void> token = std::make_shared<char>();
};

// Max values are inclusive: x 2 with width 3 gives minX 2, maxX 4; an empty box sets all four to
// -1.
void setFrameBounds(FrameImageDataBitmap* frame, const IntImage::Bounds& b) {
  if (b.width < 1 || b.height < 1) {
    frame->minX = frame->maxX = frame->minY = frame->maxY = -1;
    return;
  }
  frame->minX = b.x;
  frame->maxX = b.x + b.width - 1;
  frame->minY = b.y;
  frame->maxY = b.y + b.height - 1;
}

// An offset in layer pixels as an int when it is finite; beyond 2^30 the
// lifted pixels lie outside any image, so larger ones are clamped there.
bool wholeOffset(float v, int& out) {
  // True only for NaN.
  if (v != v) return false;
  const float limit = 1073741824.0f;
  // For example 5e9 becomes 1073741824 (2^30), which still fits an int.
  out = v >= limit ? int(limit) : v <= -limit ? -int(limit) : int(v);
  return true;
}

}  // namespace

qtAreaSelectTool::qtAreaSelectTool(QWidget* parent) : qtCanvasTool(parent) {
  // Any selection change forgets the fill step, so the next fill starts a new undo step.
  areaSelection.onChanged = [this] { fillStep = nullptr; };
  const int width = static_cast<int>(lineWidth);
  lightPen = QPen(QColor(255, 255, 255, 220), width);
  darkPen = QPen(QColor(70, 70, 70, 220), width);
  // Four on, four off; antsTick keeps the dark pen's offset four ahead of the light one, so dark
  // dashes fill the light gaps.
  lightPen.setDashPattern({4.0, 4.0});
  darkPen.setDashPattern({4.0, 4.0});
  antsTimer.setInterval(200);
  connect(&antsTimer, &QTimer::timeout, this, [this] {
    // A timer tick has no event, so modifiers and buttons are read live.
    antsTick(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
  });
}

qtAreaSelectTool::~qtAreaSelectTool() {
  // The pending lift step was never given to the history and is deleted here.
  areaSelection.setPolygon({});
  antsTimer.stop();
  dropPendingLift();
}

bool qtAreaSelectTool::invertView(const MatrixOld& view, MatrixOld& inverse) {
  inverse = view;
  return inverse.invert();
}

// Rounds to the nearest multiple of 1/snapFactor: with snapFactor 0.25, 5.3 → round(1.325) = 1 →
// 4.
float qtAreaSelectTool::snap(float v) const {
  const float s = static_cast<float>(snapFactor);
  return std::round(v * s) / s;
}

bool qtAreaSelectTool::documentPoint(const MatrixOld& view, double x, double y,
                                     PolygonPoint& out) const {
  MatrixOld inverse;
  // A singular view has no document point for the widget point.
  if (!invertView(view, inverse)) return false;
  const MatrixPoint p = inverse.mapPoint(static_cast<float>(x), static_cast<float>(y), 0.0f);
  out = {p.x, p.y};
  return true;
}

PolygonPoint qtAreaSelectTool::toWidget(float x, float y) const {
  const MatrixPoint p = viewMatrix.mapPoint(x, y, 0.0f);
  return {p.x, p.y};
}

void qtAreaSelectTool::updateOverlay(AppDocument* document, const MatrixOld& view) {
  if (!document) return;
  viewMatrix = view;
  // Grid cells per document pixel under the pixel preview, e.g. 64 / 256 = 0.25; otherwise 1.
  snapFactor = document->pixelPreview
                   ? static_cast<double>(document->pixelWidth) / static_cast<double>(document->width)
                   : 1.0;
}

void qtAreaSelectTool::toolActivated(AppDocument*) { antsTimer.start(); }

void qtAreaSelectTool::toolDeactivated() {
  // Settling comes before the state is reset, because settlePendingLift keeps the step only while
  // the gesture is AREA_MOVING.
  settlePendingLift();
  gestureState = AREA_IDLE;
  areaSelection.setPolygon({});
  antsTimer.stop();
  releaseBuffers();
}

void qtAreaSelectTool::documentChanged(AppDocument* document, const MatrixOld&) {
  // Changes within the lifted document keep the lift; another document settles it.
  if (document == liftDocument) return;
  settlePendingLift();
  liftFrame = nullptr;
}

void qtAreaSelectTool::releaseBuffers() {
  liftFrame = nullptr;
  liftedPixels.freePixels();
  liftBase.freePixels();
  layerMask.freePixels();
  gridImage.freePixels();
  pixelMask.freePixels();
  // Swapping with an empty vector frees the capacity, which clear() would keep.
  std::vector<int32_t>().swap(fillStack);
  outlineBuffers.release();
  PolygonList().swap(tracedPolygons);
}

// ---- Gestures ----

bool qtAreaSelectTool::mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                                             const MatrixOld& view) {
  PolygonPoint p;
  // The event is still reported as handled when the view cannot be inverted.
  if (!documentPoint(view, event->localPos().x(), event->localPos().y(), p)) return true;
  const Qt::MouseButtons buttons = event->buttons();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (buttons == Qt::RightButton ||
      (buttons == Qt::LeftButton && mods == Qt::MetaModifier)) {
    // The gesture and the selection stay as they are.
    openContextMenu(event, document, p);
  } else if (areaSelection.contains(p.x, p.y)) {
    selectionAtPress = areaSelection.polygonList;
    // No modifier cuts the pixels out as they are lifted, Shift lifts a copy; with any other
    // modifier the gesture stays idle and nothing moves.
    if (mods == Qt::NoModifier || exactlyShift(mods)) {
      // selectionAtPress was taken before the lift, because the lift snaps the selection's
      // outline.
      liftSelectedPixels(document, mods == Qt::NoModifier);
      gestureState = AREA_MOVING;
    }
  } else {
    gestureState = AREA_DRAWING;
    if (exactlyShift(mods) || exactlyAltShift(mods)) {
      // With basePathsValid false, applyDrag shows the base selection without combining the
      // rectangle.
      baseSelection = areaSelection.polygonList;
      basePathsValid = areaSelection.toIntPaths(baseSelection, basePaths);
    } else {
      baseSelection.clear();
      basePaths.clear();
      // An empty base selection makes applyDrag replace the selection with the rectangle.
      basePathsValid = true;
    }
    dragStart = {snap(p.x), snap(p.y)};
    // A null rectangle means there is no earlier rectangle to repaint on the first move.
    dragRectInWidget = QRectF();
  }
  // Widget coordinates are kept, so that the next move maps both points through the same current
  // view.
  lastMousePos[0] = event->localPos().x();
  lastMousePos[1] = event->localPos().y();
  requestOutlineRepaint();
  requestBadgeRepaint(event->pos());
  return true;
}

bool qtAreaSelectTool::mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                                            const MatrixOld& view) {
  PolygonPoint cur, prev;
  if (!documentPoint(view, event->localPos().x(), event->localPos().y(), cur) ||
      !documentPoint(view, lastMousePos[0], lastMousePos[1], prev))
    return gestureState != AREA_IDLE;
  lastMousePos[0] = event->localPos().x();
  lastMousePos[1] = event->localPos().y();
  // The badge is drawn at the cursor, so it is repainted on every move.
  if (addBadge || subtractBadge) requestBadgeRepaint(event->pos());
  if (gestureState == AREA_IDLE) return false;
  if (gestureState == AREA_MOVING) {
    // The outline follows the mouse freely; the pixels in whole grid steps.
    const float dx = cur.x - prev.x, dy = cur.y - prev.y;
    PolygonList moved = areaSelection.polygonList;
    for (auto& polygon : moved)
      for (PolygonPoint& v : polygon) {
        v.x += dx;
        v.y += dy;
      }
    areaSelection.setPolygons(std::move(moved));
    if (areaSelection.hasSelection()) moveLiftedPixels(document);
    requestOutlineRepaint();
    return true;
  }
  return applyDrag(event, view);
}

bool qtAreaSelectTool::applyDrag(QMouseEvent* event, const MatrixOld& view) {
  PolygonPoint cur;
  // mouseMoveEventCustom has already checked that this point maps.
  documentPoint(view, event->localPos().x(), event->localPos().y(), cur);
  const PolygonPoint e{snap(cur.x), snap(cur.y)};
  std::vector<PolygonPoint> rectangle;
  // A rectangle with zero width or height is empty, which clears the selection in replace mode.
  if (e.x - dragStart.x != 0.0f && e.y - dragStart.y != 0.0f)
    rectangle = {{dragStart.x, dragStart.y}, {e.x, dragStart.y}, {e.x, e.y}, {dragStart.x, e.y}};

  // Where the outline can change: along the old and new rectangle's edges
  // when it is the whole selection, inside the old and new boxes when it is
  // combined with another.
  const bool replace = baseSelection.empty();
  QRectF rectInWidget;
  if (!rectangle.empty()) {
    const PolygonPoint a = toWidget(dragStart.x, dragStart.y);
    const PolygonPoint b = toWidget(e.x, e.y);
    rectInWidget = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized();
  }
  QRegion dirty;
  for (const QRectF& r : {dragRectInWidget, rectInWidget}) {
    if (r.isNull()) continue;
    // When the rectangle alone is the selection, only its four edges change.
    if (replace) {
      dirty += stripAround(r.topLeft(), r.topRight());
      dirty += stripAround(r.topRight(), r.bottomRight());
      dirty += stripAround(r.bottomLeft(), r.bottomRight());
      dirty += stripAround(r.topLeft(), r.bottomLeft());
    } else {
      // A combined outline can change anywhere inside the box, so the whole box is repainted.
      dirty += r.toAlignedRect().adjusted(-kStrokeMargin, -kStrokeMargin, kStrokeMargin,
                                          kStrokeMargin);
    }
  }
  dragRectInWidget = rectInWidget;

  if (replace) {
    areaSelection.setPolygon(rectangle);
  } else {
    // Each move starts again from the base, so the rectangles of earlier moves do not pile up.
    areaSelection.setPolygons(baseSelection);
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Modifiers are read on every move: releasing them mid-drag shows the base selection
    // unchanged.
    if (basePathsValid && (exactlyAltShift(mods) || exactlyShift(mods)))
      areaSelection.combineWithSubject(
          basePaths, {rectangle},
          clipTypeForMode(exactlyAltShift(mods) ? SELECT_SUBTRACT : SELECT_ADD));
  }
  update(dirty);
  return true;
}

bool qtAreaSelectTool::mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                                               const MatrixOld& view) {
  // The final move comes first, so that the image step recorded below holds
  // every pixel the gesture changed.
  const bool result = mouseMoveEventCustom(event, document, view);
  if (gestureState == AREA_MOVING) {
    // One step puts the selection of before the press back and the moved one
    // again: the same exchange both ways. It repaints nothing; the outline
    // follows at the next tick.
    auto* saved = new PolygonList(selectionAtPress);
    // The history can outlive the tool; once it is destroyed, the step swaps nothing.
    const QPointer<qtAreaSelectTool> self(this);
    // Undo and redo are the same exchange, so one lambda serves both.
    const auto swap = [self, saved] {
      if (self) {
        PolygonList present = self->areaSelection.polygonList;
        self->areaSelection.setPolygons(*saved);
        *saved = std::move(present);
      }
      return true;
    };
    // The third lambda frees the saved outline when the history destroys the step.
    auto* step = new UndoCommandLambda(swap, swap, [saved] { delete saved; });
    if (document) {
      // Joined with the image step of the lift, so one undo restores pixels and outline together.
      recordPendingLift(document, step);
    } else {
      delete step;
      dropPendingLift();
    }
    // Later moves stop drawing pixels; the next press inside lifts again.
    liftFrame = nullptr;
  }
  gestureState = AREA_IDLE;
  dragRectInWidget = QRectF();
  return result;
}

// ---- Marching ants ----

void qtAreaSelectTool::antsTick(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  // Badges follow the live modifiers each tick, whether or not the mouse moves.
  addBadge = exactlyShift(modifiers);
  subtractBadge = exactlyAltShift(modifiers);
  // Ants hidden by a fill reappear at the first tick with no mouse button held.
  if (!antsVisible && buttons == Qt::NoButton) antsVisible = true;
  lightPen.setDashOffset(lightPen.dashOffset() + 1.0);
  darkPen.setDashOffset(lightPen.dashOffset() + 4.0);
  requestOutlineRepaint();
  requestBadgeRepaint(mapFromGlobal(QCursor::pos()));
}

void qtAreaSelectTool::ensureOutline() {
  // The view is compared bytewise, so any change of its values rebuilds the cache.
  if (outlineCached && outlineRevision == areaSelection.revision() &&
      outlineSnap == snapFactor && std::memcmp(outlineView.m, viewMatrix.m, sizeof viewMatrix.m) == 0)
    return;
  outlineCached = true;
  outlineRevision = areaSelection.revision();
  outlineSnap = snapFactor;
  outlineView = viewMatrix;
  snappedPolygons.clear();
  outlinePaths.clear();
  outlineRegion = QRegion();
  // With no selection the region stays empty and the next repaint only erases the old outline.
  if (!areaSelection.hasSelection()) return;
  int edges = 0;
  QRectF bounds;
  snappedPolygons.reserve(areaSelection.polygonList.size());
  outlinePaths.reserve(areaSelection.polygonList.size());
  std::vector<QPointF> widgetPoints;
  for (const auto& polygon : areaSelection.polygonList) {
    std::vector<PolygonPoint> snapped;
    snapped.reserve(polygon.size());
    widgetPoints.clear();
    for (const PolygonPoint& v : polygon) {
      // The outline is painted at snapped positions, so it lies on the grid cell edges the pixels
      // show.
      snapped.push_back({snap(v.x), snap(v.y)});
      const PolygonPoint w = toWidget(snapped.back().x, snapped.back().y);
      widgetPoints.emplace_back(w.x, w.y);
    }
    snappedPolygons.push_back(std::move(snapped));
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    if (!widgetPoints.empty()) {
      path.moveTo(widgetPoints[0]);
      for (size_t i = 1; i < widgetPoints.size(); ++i) path.lineTo(widgetPoints[i]);
      path.closeSubpath();
      bounds |= path.boundingRect();
    }
    outlinePaths.push_back(std::move(path));
    edges += int(widgetPoints.size());
    // The count is cumulative: three polygons of 100 edges stop adding strips once 300 exceeds
    // 256, and one box replaces them all.
    if (edges <= kMaxOutlineStrips)
      for (size_t i = 0; i < widgetPoints.size(); ++i)
        outlineRegion += stripAround(widgetPoints[i], widgetPoints[(i + 1) % widgetPoints.size()]);
  }
  if (edges > kMaxOutlineStrips)
    outlineRegion = QRegion(bounds.toAlignedRect().adjusted(-kStrokeMargin, -kStrokeMargin,
                                                            kStrokeMargin, kStrokeMargin));
}

void qtAreaSelectTool::requestOutlineRepaint() {
  ensureOutline();
  // The old region erases ants that moved away, the new one draws the current ants.
  const QRegion dirty = shownOutlineRegion + outlineRegion;
  shownOutlineRegion = outlineRegion;
  if (!dirty.isEmpty()) update(dirty);
}

void qtAreaSelectTool::requestBadgeRepaint(QPoint cursor) {
  const bool show = addBadge || subtractBadge;
  // The badge is erased where it was and drawn at the cursor.
  if (badgeShown) update(badgeBox(badgePos));
  if (show) update(badgeBox(cursor));
  badgeShown = show;
  badgePos = cursor;
}

void qtAreaSelectTool::paintOverlay(QPainter& painter, QPoint cursor) {
  painter.setBrush(Qt::NoBrush);
  if (addBadge || subtractBadge) {
    const int px = cursor.x(), py = cursor.y();
    // A white 3-pixel line under a black 1-pixel line keeps the badge visible on any background;
    // the horizontal line alone is the minus, the vertical one turns it into a plus.
    for (const QPen& pen : {QPen(Qt::white, 3), QPen(Qt::black, 1)}) {
      painter.setPen(pen);
      painter.drawLine(px + 6, py - 6, px + 14, py - 6);
      if (addBadge) painter.drawLine(px + 10, py - 10, px + 10, py - 2);
    }
  }
  if (!areaSelection.hasSelection() || !antsVisible) return;
  ensureOutline();
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const QPainterPath& path : outlinePaths) {
    painter.setPen(darkPen);
    painter.drawPath(path);
    painter.setPen(lightPen);
    painter.drawPath(path);
  }
}

void qtAreaSelectTool::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlay(painter, mapFromGlobal(QCursor::pos()));
}

// ---- Selections made from pixels ----

int qtAreaSelectTool::modeFromModifiers(Qt::KeyboardModifiers modifiers) {
  if (exactlyShift(modifiers)) return SELECT_ADD;
  if (exactlyAltShift(modifiers)) return SELECT_SUBTRACT;
  return SELECT_REPLACE;
}

bool qtAreaSelectTool::documentPixel(PolygonPoint p, int32_t& x, int32_t& y) {
  // Toward zero; a point off the int range is off the grid as well.
  const float limit = 2147483520.0f;
  if (!(std::fabs(p.x) < limit && std::fabs(p.y) < limit)) return false;
  x = static_cast<int32_t>(p.x);
  y = static_cast<int32_t>(p.y);
  return true;
}

bool qtAreaSelectTool::mouseDoubleClickEventCustom(QMouseEvent* event, AppDocument* document,
                                                   const MatrixOld& view) {
  PolygonPoint p;
  int32_t x, y;
  if (!document || !documentPoint(view, event->localPos().x(), event->localPos().y(), p) ||
      !documentPixel(p, x, y))
    return true;
  // A double click selects the contiguous region of the clicked colour, combined by the modifiers.
  selectSameColor(document, x, y, false, modeFromModifiers(event->modifiers()), true);
  return true;
}

bool qtAreaSelectTool::gridSize(AppDocument* document, int& width, int& height) const {
  if (!document) return false;
  // The grid is the pixel preview's size under the preview, else the document's.
  width = document->pixelPreview ? document->pixelWidth : document->width;
  height = document->pixelPreview ? document->pixelHeight : document->height;
  return width > 0 && height > 0;
}

// The layer is drawn at document scale through its own transform; under the
// pixel preview the grid is smaller by k = grid width / document width, so
// the layer goes through diag(k, k, 1, 1) as well, the scale a render
// applies, and its pixels land on the grid cells the render shows them in.
void qtAreaSelectTool::drawCurrentLayerToGrid(AppDocument* document, int width) {
  gridImage.fill(DoubleColor{0.0, 0.0, 0.0, 0.0}, false);
  DocumentLayer* layer = document->currentLayerInTree();
  // With no current layer, or the master, the grid stays fully transparent and matches nothing.
  if (!layer || layer == &document->master) return;
  if (width == document->width) {
    layer->drawFrameImage(&gridImage, -1, nullptr);
    return;
  }
  MatrixOld scale;
  scale.m[0] = static_cast<float>(width) / static_cast<float>(document->width);
  scale.m[5] = scale.m[0];
  layer->drawFrameImage(&gridImage, -1, &scale);
}

void qtAreaSelectTool::selectSameColor(AppDocument* document, int32_t x, int32_t y,
                                       bool layerOnly, int32_t mode, bool contiguous) {
  int w, h;
  if (!gridSize(document, w, h)) return;
  // Document pixel to grid cell: with snapFactor 0.25, x 13 → 3.25 → cell 3.
  const double gx = std::trunc(snapFactor * x);
  const double gy = std::trunc(snapFactor * y);
  if (!(gx >= 0 && gx < w && gy >= 0 && gy < h)) return;
  const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
  gridImage.recreate(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // The seed colour always comes from the whole rendered document, even when matching only against
  // the layer.
  document->renderFrame(&gridImage, false, {-1, 0.0f}, nullptr);
  // A render of another size would put the seed offset and the mask on the wrong cells.
  if (gridImage.width != w || gridImage.height != h) return;
  uint8_t seed[4];
  std::memcpy(seed, gridImage.data + gridImage.sampleOffset(cx, cy), 4);
  // A transparent seed selects nothing.
  if (seed[3] == 0) return;
  if (layerOnly) drawCurrentLayerToGrid(document, w);
  if (contiguous)
    markContiguousColor(gridImage, cx, cy, seed, pixelMask, fillStack);
  else
    markMatchingColor(gridImage, seed, pixelMask);
  // The main chooser shows the colour found, opaque; silently, so that the
  // paint colour stays as it is.
  if (mainColorChooser) {
    mainColorChooser->setColor(
        LxRGBColor{float(seed[0]), float(seed[1]), float(seed[2]), 255.0f}, false);
  }
  // 1/snapFactor turns grid cells back into document units: 4 per cell for 0.25.
  selectMask(pixelMask, mode, static_cast<float>(1.0 / snapFactor));
}

void qtAreaSelectTool::selectFilledLayerPixels(AppDocument* document) {
  // Read live, because this runs from a menu action without a mouse event.
  const int mode = modeFromModifiers(QGuiApplication::queryKeyboardModifiers());
  int w, h;
  if (!gridSize(document, w, h)) return;
  gridImage.recreate(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  drawCurrentLayerToGrid(document, w);
  markFilledPixels(gridImage, pixelMask);
  selectMask(pixelMask, mode, static_cast<float>(1.0 / snapFactor));
}

void qtAreaSelectTool::invertSelection(AppDocument* document) {
  int w, h;
  if (!gridSize(document, w, h)) return;
  if (areaSelection.hasSelection()) {
    // The mask is sampled at the grid's cells, one byte per cell, and each byte is then inverted.
    rasterizeSelectionMask(areaSelection.polygonList,
                           gridSampleCoordinates(w, snapFactor, double(sampleOffset)),
                           gridSampleCoordinates(h, snapFactor, double(sampleOffset)), pixelMask);
    const size_t n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i) pixelMask.data[i] = uint8_t(~pixelMask.data[i]);
  } else {
    pixelMask.recreate(w, h, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
    // Inverting an empty selection selects every cell.
    std::memset(pixelMask.data, 255, size_t(w) * size_t(h));
  }
  selectMask(pixelMask, SELECT_REPLACE, static_cast<float>(1.0 / snapFactor));
}

void qtAreaSelectTool::selectPixelList(const std::vector<std::pair<int32_t, int32_t>>& pixels,
                                       int32_t mode, float scale) {
  // The mask runs from the origin to the largest coordinates: {(2,1),(0,3)} gives 3 × 4; negative
  // pixels are skipped, and an empty list gives 0 × 0.
  int w = 0, h = 0;
  for (const auto& p : pixels) {
    if (p.first < 0 || p.second < 0) continue;
    w = std::max(w, p.first + 1);
    h = std::max(h, p.second + 1);
  }
  pixelMask.recreate(w, h, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
  if (w > 0 && h > 0) std::memset(pixelMask.data, 0, size_t(w) * size_t(h));
  for (const auto& p : pixels)
    if (p.first >= 0 && p.second >= 0)
      pixelMask.data[size_t(p.second) * size_t(w) + size_t(p.first)] = 255;
  selectMask(pixelMask, mode, scale);
}

void qtAreaSelectTool::selectMask(const IntImage& mask, int32_t mode, float scale) {
  traceMaskOutline(mask, scale, tracedPolygons, outlineBuffers);
  if (mode == SELECT_REPLACE)
    areaSelection.setPolygons(tracedPolygons);
  else
    areaSelection.combine(tracedPolygons, clipTypeForMode(mode));
  requestOutlineRepaint();
}

// ---- Commands on the selected pixels ----

bool qtAreaSelectTool::mapPointsToLayer(std::vector<PolygonPoint>& points,
                                        const DocumentLayer* layer) {
  // The layer's transform at the current frame maps layer to document; its inverse maps the
  // selection into layer pixels.
  MatrixOld inverse = layer->matrixAtFrame(-1);
  if (!inverse.invert()) return false;
  for (PolygonPoint& p : points) {
    const MatrixPoint q = inverse.mapPoint(p.x, p.y, 0.0f);
    p = {q.x, q.y};
  }
  return true;
}

bool qtAreaSelectTool::selectionInLayer(const DocumentLayer* layer, PolygonList& local) const {
  local = areaSelection.polygonList;
  for (auto& polygon : local)
    if (!mapPointsToLayer(polygon, layer)) return false;
  return true;
}

FrameImageDataBitmap* qtAreaSelectTool::workingImage(AppDocument* document,
                                                     DocumentLayer** layer) const {
  FrameImageDataBitmap* frame = currentBitmapFrameImage(document, false);
  if (!frame) return nullptr;
  frame->rebuildFullImage(&document->imageBuffers);
  const IntImage* full = frame->fullImage;
  // Only 8-bit RGBA images are lifted or filled.
  if (!full || !full->data || full->pixelFormat != IntImage::INT_IMG_RGBA ||
      full->bitDepth != IntImage::INT_IMG_8)
    return nullptr;
  *layer = document->currentLayerInTree();
  return frame;
}

void qtAreaSelectTool::maskOfBox(const PolygonList& local, const IntImage::Bounds& box,
                                 IntImage& mask) const {
  rasterizeSelectionMask(local, pixelSampleCoordinates(box.width, sampleOffset, box.x),
                         pixelSampleCoordinates(box.height, sampleOffset, box.y), mask);
}

void qtAreaSelectTool::dropPendingLift() {
  // Only a step never handed to the history is deleted here.
  delete pendingLiftStep;
  pendingLiftStep = nullptr;
}

void qtAreaSelectTool::settlePendingLift() {
  // A drag in progress has changed pixels already: its step is kept.
  if (pendingLiftStep && gestureState == AREA_MOVING && liftDocument)
    recordPendingLift(liftDocument, nullptr);
  else
    dropPendingLift();
}

void qtAreaSelectTool::recordPendingLift(AppDocument* document, UndoCommand* also) {
  UndoCommand* pending = pendingLiftStep;
  pendingLiftStep = nullptr;
  // A step of another document is not added to this document's history.
  if (pending && document != liftDocument) {
    delete pending;
    pending = nullptr;
  }
  if (pending && also) {
    // Both in one entry, so one undo restores the pixels and the outline.
    auto* both = new URcombinedCommands();
    both->commands.add(pending);
    both->commands.add(also);
    document->history.addCommand(both);
  } else if (pending || also) {
    document->history.addCommand(pending ? pending : also);
  }
}

void qtAreaSelectTool::liftSelectedPixels(AppDocument* document, bool cut) {
  // A previous lift still pending is recorded or dropped before a new one begins.
  settlePendingLift();
  liftFrame = nullptr;
  liftLayer = nullptr;
  liftDocument = nullptr;
  placedBox = {};
  // The outline as it is painted, snapped to the display grid now (what was
  // last painted may be older than the selection).
  PolygonList snapped = areaSelection.polygonList;
  for (auto& polygon : snapped)
    for (PolygonPoint& v : polygon) v = {snap(v.x), snap(v.y)};
  areaSelection.setPolygons(std::move(snapped));
  const PolygonBounds bounds = getPolygonListBounds(areaSelection.polygonList);
  // moveLiftedPixels measures the pixel offset from this snapped corner.
  liftOrigin = {bounds.x, bounds.y};

  // Without a document only the outline is snapped; no pixels are lifted.
  if (!document) return;
  DocumentLayer* layer = nullptr;
  FrameImageDataBitmap* frame = workingImage(document, &layer);
  if (!frame) return;
  PolygonList local;
  if (!selectionInLayer(layer, local)) return;
  const PolygonBounds b = getPolygonListBounds(local);
  if (b.width == 0.0f || b.height == 0.0f) return;

  IntImage& full = *frame->fullImage;
  // The step is made before liftMaskedPixels changes the image.
  pendingLiftStep = new UndoCommandDocumentLayerImage(layer, document);
  liftDocument = document;
  liftBase = full;
  liftBox = sampleBox(b.x, b.y, double(b.x) + double(b.width), double(b.y) + double(b.height),
                      full.width, full.height);
  // An empty sample box lifts nothing.
  if (liftBox.width > 0) {
    maskOfBox(local, liftBox, layerMask);
    liftMaskedPixels(full, liftBase, layerMask, liftBox, cut, liftedPixels);
  } else {
    liftedPixels.freePixels();
  }
  liftBaseContent = liftBase.getContentBounds();
  setFrameBounds(frame, liftBaseContent);
  // Set last: every early return above leaves liftFrame null, so moveLiftedPixels does nothing for
  // an incomplete lift.
  liftLayer = layer;
  liftFrame = frame;
}

void qtAreaSelectTool::moveLiftedPixels(AppDocument* document) {
  if (!liftFrame || document != liftDocument) return;
  DocumentLayer* layer = nullptr;
  FrameImageDataBitmap* frame = workingImage(document, &layer);
  // The current frame or layer may have changed since the lift.
  if (frame != liftFrame || layer != liftLayer) return;
  IntImage& full = *frame->fullImage;
  if (full.width != liftBase.width || full.height != liftBase.height) return;
  const PolygonBounds b = getPolygonListBounds(areaSelection.polygonList);
  // Both corners are mapped into the layer, so the offset is in layer pixels even for a scaled or
  // rotated layer.
  std::vector<PolygonPoint> corners = {liftOrigin, {snap(b.x), snap(b.y)}};
  if (!mapPointsToLayer(corners, layer)) return;
  // The last placement goes back to what lay beneath, then the lifted
  // pixels are drawn at their new place.
  copyImageRect(full, liftBase, placedBox);
  placedBox = {};
  int dx, dy;
  // Truncated toward zero: an offset of 2.7 draws 2 pixels across, -2.7 draws 2 back.
  if (liftedPixels.data && wholeOffset(std::trunc(corners[1].x - corners[0].x), dx) &&
      wholeOffset(std::trunc(corners[1].y - corners[0].y), dy)) {
    const int x = liftBox.x + dx, y = liftBox.y + dy;
    full.drawImage(liftedPixels, x, y, 0);
    // Clipped, so the next restore stays inside the image.
    placedBox = clipBounds({x, y, liftBox.width, liftBox.height}, full.width, full.height);
  }
  // Outside the placement the image is liftBase; drawing only adds alpha.
  setFrameBounds(frame, uniteBounds(liftBaseContent, getContentBoundsIn(full, placedBox)));
  emit changedDrawing();
}

bool qtAreaSelectTool::deletePressed(AppDocument* document) {
  if (!document || !areaSelection.hasSelection()) return true;
  // Cut into a lift that is recorded at once; the selection outline stays.
  liftSelectedPixels(document, true);
  recordPendingLift(document, nullptr);
  liftFrame = nullptr;
  emit changedDrawing();
  requestOutlineRepaint();
  return true;
}

void qtAreaSelectTool::paintColorChanged(AppDocument* document, const LxRGBColor& color) {
  DocumentLayer* layer = nullptr;
  FrameImageDataBitmap* frame = document ? workingImage(document, &layer) : nullptr;
  PolygonList local;
  if (frame && selectionInLayer(layer, local)) {
    // One step for all the fills of one selection: a new one after a change
    // of selection, document, layer or frame, or once the last one is no
    // longer the newest step of its document (undone, or gone).
    const auto* step = static_cast<const UndoCommandDocumentLayerImage*>(fillStep);
    const auto& undoList = document->history.undoList;
    // The expiry test comes before step is read, so a step destroyed by the history is never
    // dereferenced.
    const bool reuse = fillStep && !fillStepAlive.expired() && fillDocument == document &&
                       step->layer == layer && step->frame == layer->currentFrame &&
                       undoList.count > 0 && undoList[undoList.count - 1] == fillStep;
    if (!reuse) {
      // Added to the history before the fill changes any pixels.
      auto* fresh = new SelectionFillStep(layer, document);
      fillStepAlive = fresh->token;
      fillStep = fresh;
      fillDocument = document;
      document->history.addCommand(fresh);
    }
    IntImage& full = *frame->fullImage;
    const PolygonBounds b = getPolygonListBounds(local);
    const IntImage::Bounds box = sampleBox(b.x, b.y, double(b.x) + double(b.width),
                                           double(b.y) + double(b.height), full.width,
                                           full.height);
    if (box.width > 0) {
      // The fill is always opaque.
      const uint8_t rgba[4] = {qb::storeByte(color.r), qb::storeByte(color.g),
                               qb::storeByte(color.b), 255};
      maskOfBox(local, box, layerMask);
      fillMaskedPixels(full, layerMask, box, rgba);
    }
    frame->updateContentBounds();
    emit changedDrawing();
    requestOutlineRepaint();
  }
  // The ants hide after a fill, so the filled colour can be seen until a tick with no button held.
  antsVisible = false;
}

void qtAreaSelectTool::selectionToNewLayer(AppDocument* document, bool cut) {
  DocumentLayer* source = document ? document->currentLayerInTree() : nullptr;
  if (!source) return;
  // With cut the lift removes the pixels from the source; liftFrame stays null when nothing could
  // be lifted.
  liftSelectedPixels(document, cut);
  DocumentLayer* layer = nullptr;
  FrameImageDataBitmap* frame = workingImage(document, &layer);
  if (!frame) return;
  const int width = frame->fullImage->width, height = frame->fullImage->height;

  DocumentLayer* added = source->clone(false);
  document->copyLayerEffects(added, source);
  added->perFrameImages = source->perFrameImages;
  added->collapsed = source->collapsed;
  added->parentMasked = source->parentMasked;
  added->fxToChildren = source->fxToChildren;
  added->opacity = source->opacity;
  added->reference = source->reference;
  added->tweening = source->tweening;
  added->blendMode = source->blendMode;
  added->customPivot = source->customPivot;
  added->pivot = source->pivot;
  // Adding the layer and the cut step form one group in the history.
  document->history.beginGroup();
  document->addLayerWithUndo(added, document->getLayerPath(source));
  if (cut) recordPendingLift(document, nullptr);
  document->history.endGroup();
  // A copy left the source as it was: its step has nothing to record.
  dropPendingLift();
  added->setCurrentFrame(source->currentFrame);

  // Frame 0 holds the lifted pixels where they were, over transparency.
  if (auto* image = dynamic_cast<FrameImageDataBitmap*>(added->frames[0].image)) {
    image->rebuildFullImage(&document->imageBuffers);
    if (!image->fullImage) image->fullImage = new IntImage();
    IntImage& full = *image->fullImage;
    full.recreate(width, height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    full.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    if (liftFrame && liftedPixels.data) full.paste(liftedPixels, liftBox.x, liftBox.y);
    image->updateContentBounds();
  }
  added->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, 0, false);
  // A transform keyframe at frame 0 takes the source's current transform, so the pixels land where
  // they were shown.
  added->frames[0].transform = source->transformAtFrame(-1);
  liftFrame = nullptr;
  emit changedLayers();
}

void qtAreaSelectTool::openContextMenu(QMouseEvent* event, AppDocument* document,
                                       PolygonPoint point) {
  auto* menu = new QMenu(this);
  menu->setStyleSheet(getMenuStyleSheet());
  // The menu deletes itself when closed, as it has no other owner.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool selected = areaSelection.hasSelection();
  int32_t px = 0, py = 0;
  const bool onIntRange = documentPixel(point, px, py);
  // Each entry calls its action through the tool, so the actions run only while the tool exists.
  const auto add = [&](const char* text, bool enabled, std::function<void()> action) {
    QAction* entry = menu->addAction(QString::fromUtf8(text));
    entry->setEnabled(enabled);
    connect(entry, &QAction::triggered, this, std::move(action));
  };
  // px, py and onIntRange are captured by value, so the action uses the point of the press.
  const auto sameColor = [this, document, px, py, onIntRange](bool layerOnly) {
    if (onIntRange)
      selectSameColor(document, px, py, layerOnly,
                      modeFromModifiers(QGuiApplication::queryKeyboardModifiers()), false);
  };
  add("Cut Selection To New Layer", selected, [this, document] { selectionToNewLayer(document, true); });
  add("Copy Selection To New Layer", selected, [this, document] { selectionToNewLayer(document, false); });
  add("Delete Selection", selected, [this, document] { deletePressed(document); });
  add("Select Same Color Document Pixels", true, [sameColor] { sameColor(false); });
  add("Select Same Color Layer Pixels", true, [sameColor] { sameColor(true); });
  add("Select Filled Layer Pixels", true, [this, document] { selectFilledLayerPixels(document); });
  add("Invert Selection", true, [this, document] { invertSelection(document); });
  // popup does not block; the actions run later through the connections.
  menu->popup(mapToGlobal(event->localPos().toPoint()));
}
