#include "interface/canvas/qtAreaSelectTool.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

#include "document/AppDocument.h"
#include "interface/canvas/SameColorRegion.h"
#include "interface/canvas/SelectionMask.h"

namespace {

// Room around a stroked line for its width and antialiasing.
constexpr int kStrokeMargin = 3;
// Beyond this many edges a tick repaints the outline's bounding box instead
// of one strip per edge.
constexpr int kMaxOutlineStrips = 256;

bool exactlyShift(Qt::KeyboardModifiers m) { return m == Qt::ShiftModifier; }
bool exactlyAltShift(Qt::KeyboardModifiers m) {
  return m == (Qt::AltModifier | Qt::ShiftModifier);
}

QRect stripAround(QPointF a, QPointF b) {
  return QRectF(a, b).normalized().toAlignedRect().adjusted(-kStrokeMargin, -kStrokeMargin,
                                                            kStrokeMargin, kStrokeMargin);
}

// The box the badge's lines (3 pixels wide) cover beside a cursor at c.
QRect badgeBox(QPoint c) { return QRect(c.x() + 3, c.y() - 13, 15, 15); }

}  // namespace

qtAreaSelectTool::qtAreaSelectTool(QWidget* parent) : qtCanvasTool(parent) {
  areaSelection.onChanged = [this] { fillStep = nullptr; };
  const int width = static_cast<int>(lineWidth);
  lightPen = QPen(QColor(255, 255, 255, 220), width);
  darkPen = QPen(QColor(70, 70, 70, 220), width);
  lightPen.setDashPattern({4.0, 4.0});
  darkPen.setDashPattern({4.0, 4.0});
  antsTimer.setInterval(200);
  connect(&antsTimer, &QTimer::timeout, this, [this] {
    antsTick(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
  });
}

qtAreaSelectTool::~qtAreaSelectTool() {
  areaSelection.setPolygon({});
  antsTimer.stop();
}

bool qtAreaSelectTool::invertView(const MatrixOld& view, MatrixOld& inverse) {
  inverse = view;
  return inverse.invert();
}

float qtAreaSelectTool::snap(float v) const {
  const float s = static_cast<float>(snapFactor);
  return std::round(v * s) / s;
}

bool qtAreaSelectTool::documentPoint(const MatrixOld& view, double x, double y,
                                     PolygonPoint& out) const {
  MatrixOld inverse;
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
  snapFactor = document->pixelPreview
                   ? static_cast<double>(document->pixelWidth) / static_cast<double>(document->width)
                   : 1.0;
}

void qtAreaSelectTool::toolActivated(AppDocument*) { antsTimer.start(); }

void qtAreaSelectTool::toolDeactivated() {
  areaSelection.setPolygon({});
  antsTimer.stop();
  releaseBuffers();
}

void qtAreaSelectTool::releaseBuffers() {
  gridImage.freePixels();
  pixelMask.freePixels();
  std::vector<int32_t>().swap(fillStack);
  outlineBuffers.release();
  PolygonList().swap(tracedPolygons);
}

// ---- Gestures ----

bool qtAreaSelectTool::mousePressEventCustom(QMouseEvent* event, AppDocument*,
                                             const MatrixOld& view) {
  PolygonPoint p;
  if (!documentPoint(view, event->localPos().x(), event->localPos().y(), p)) return true;
  const Qt::MouseButtons buttons = event->buttons();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (buttons == Qt::RightButton ||
      (buttons == Qt::LeftButton && mods == Qt::MetaModifier)) {
    // The context menu; the gesture and the selection stay as they are.
  } else if (areaSelection.contains(p.x, p.y)) {
    selectionAtPress = areaSelection.polygonList;
    if (mods == Qt::NoModifier || exactlyShift(mods)) gestureState = AREA_MOVING;
  } else {
    gestureState = AREA_DRAWING;
    if (exactlyShift(mods) || exactlyAltShift(mods)) {
      baseSelection = areaSelection.polygonList;
      basePathsValid = areaSelection.toIntPaths(baseSelection, basePaths);
    } else {
      baseSelection.clear();
      basePaths.clear();
      basePathsValid = true;
    }
    dragStart = {snap(p.x), snap(p.y)};
    dragRectInWidget = QRectF();
  }
  lastMousePos[0] = event->localPos().x();
  lastMousePos[1] = event->localPos().y();
  requestOutlineRepaint();
  requestBadgeRepaint(event->pos());
  return true;
}

bool qtAreaSelectTool::mouseMoveEventCustom(QMouseEvent* event, AppDocument*,
                                            const MatrixOld& view) {
  PolygonPoint cur, prev;
  if (!documentPoint(view, event->localPos().x(), event->localPos().y(), cur) ||
      !documentPoint(view, lastMousePos[0], lastMousePos[1], prev))
    return gestureState != AREA_IDLE;
  lastMousePos[0] = event->localPos().x();
  lastMousePos[1] = event->localPos().y();
  if (addBadge || subtractBadge) requestBadgeRepaint(event->pos());
  if (gestureState == AREA_IDLE) return false;
  if (gestureState == AREA_MOVING) return true;
  return applyDrag(event, view);
}

bool qtAreaSelectTool::applyDrag(QMouseEvent* event, const MatrixOld& view) {
  PolygonPoint cur;
  documentPoint(view, event->localPos().x(), event->localPos().y(), cur);
  const PolygonPoint e{snap(cur.x), snap(cur.y)};
  std::vector<PolygonPoint> rectangle;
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
    if (replace) {
      dirty += stripAround(r.topLeft(), r.topRight());
      dirty += stripAround(r.topRight(), r.bottomRight());
      dirty += stripAround(r.bottomLeft(), r.bottomRight());
      dirty += stripAround(r.topLeft(), r.bottomLeft());
    } else {
      dirty += r.toAlignedRect().adjusted(-kStrokeMargin, -kStrokeMargin, kStrokeMargin,
                                          kStrokeMargin);
    }
  }
  dragRectInWidget = rectInWidget;

  if (replace) {
    areaSelection.setPolygon(rectangle);
  } else {
    areaSelection.setPolygons(baseSelection);
    const Qt::KeyboardModifiers mods = event->modifiers();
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
  const bool result = mouseMoveEventCustom(event, document, view);
  gestureState = AREA_IDLE;
  dragRectInWidget = QRectF();
  return result;
}

// ---- Marching ants ----

void qtAreaSelectTool::antsTick(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  addBadge = exactlyShift(modifiers);
  subtractBadge = exactlyAltShift(modifiers);
  if (!antsVisible && buttons == Qt::NoButton) antsVisible = true;
  lightPen.setDashOffset(lightPen.dashOffset() + 1.0);
  darkPen.setDashOffset(lightPen.dashOffset() + 4.0);
  requestOutlineRepaint();
  requestBadgeRepaint(mapFromGlobal(QCursor::pos()));
}

void qtAreaSelectTool::ensureOutline() {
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
  const QRegion dirty = shownOutlineRegion + outlineRegion;
  shownOutlineRegion = outlineRegion;
  if (!dirty.isEmpty()) update(dirty);
}

void qtAreaSelectTool::requestBadgeRepaint(QPoint cursor) {
  const bool show = addBadge || subtractBadge;
  if (badgeShown) update(badgeBox(badgePos));
  if (show) update(badgeBox(cursor));
  badgeShown = show;
  badgePos = cursor;
}

void qtAreaSelectTool::paintOverlay(QPainter& painter, QPoint cursor) {
  painter.setBrush(Qt::NoBrush);
  if (addBadge || subtractBadge) {
    const int px = cursor.x(), py = cursor.y();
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

bool qtAreaSelectTool::mouseDoubleClickEventCustom(QMouseEvent* event, AppDocument* document,
                                                   const MatrixOld& view) {
  PolygonPoint p;
  if (!document || !documentPoint(view, event->localPos().x(), event->localPos().y(), p))
    return true;
  // Toward zero; a point off the int range is off the grid as well.
  const float limit = 2147483520.0f;
  if (!(std::fabs(p.x) < limit && std::fabs(p.y) < limit)) return true;
  selectSameColor(document, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), false,
                  modeFromModifiers(event->modifiers()), true);
  return true;
}

bool qtAreaSelectTool::gridSize(AppDocument* document, int& width, int& height) const {
  if (!document) return false;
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
  const double gx = std::trunc(snapFactor * x);
  const double gy = std::trunc(snapFactor * y);
  if (!(gx >= 0 && gx < w && gy >= 0 && gy < h)) return;
  const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
  gridImage.recreate(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  document->renderFrame(&gridImage, false, {-1, 0.0f}, nullptr);
  if (gridImage.width != w || gridImage.height != h) return;
  uint8_t seed[4];
  std::memcpy(seed, gridImage.data + gridImage.sampleOffset(cx, cy), 4);
  if (seed[3] == 0) return;
  if (layerOnly) drawCurrentLayerToGrid(document, w);
  if (contiguous)
    markContiguousColor(gridImage, cx, cy, seed, pixelMask, fillStack);
  else
    markMatchingColor(gridImage, seed, pixelMask);
  selectMask(pixelMask, mode, static_cast<float>(1.0 / snapFactor));
}

void qtAreaSelectTool::selectFilledLayerPixels(AppDocument* document) {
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
    rasterizeSelectionMask(areaSelection.polygonList,
                           gridSampleCoordinates(w, snapFactor, double(sampleOffset)),
                           gridSampleCoordinates(h, snapFactor, double(sampleOffset)), pixelMask);
    const size_t n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i) pixelMask.data[i] = uint8_t(~pixelMask.data[i]);
  } else {
    pixelMask.recreate(w, h, IntImage::INT_IMG_MONO, IntImage::INT_IMG_8);
    std::memset(pixelMask.data, 255, size_t(w) * size_t(h));
  }
  selectMask(pixelMask, SELECT_REPLACE, static_cast<float>(1.0 / snapFactor));
}

void qtAreaSelectTool::selectPixelList(const std::vector<std::pair<int32_t, int32_t>>& pixels,
                                       int32_t mode, float scale) {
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
