#pragma once
// The paint tool over a canvas, driven by mouse events as the canvas hands
// them on, and the per-move times of its benchmarks. Include after oneTBB
// (the fixtures) and before anything that defines Qt's emit.

#include <QMouseEvent>
#include <QPointF>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/CanvasBenchFixtures.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtPaintTool.h"
#include "interface/canvas/qtToolManager.h"

namespace qbbench {
namespace canvas {

// A canvas over the document with its tool manager's brush tool current;
// the tool gets the canvas's view.
struct PaintRig {
  AppDocument* doc;
  CanvasOver over;
  qtPaintTool* tool;
  MatrixOld view;
  PaintRig(AppDocument* document, int width, int height)
      : doc(document), over(document, width, height) {
    qtToolManager* manager = over.canvas->toolManager;
    tool = manager->brushTool;
    manager->document = doc;
    manager->setTool(tool);
    view = over.canvas->camera.viewMatrix;
    currentPaintColor = LxRGBColor(250, 40, 90, 255);
  }
  ~PaintRig() {
    over.canvas->toolManager->setTool(over.canvas->toolManager->pointerTool);
    delete doc->pendingImageUndo;
    doc->pendingImageUndo = nullptr;
    doc->history.clear();
  }
  // The brush radius in view pixels for `documentPixels` under the view.
  void setRadius(float documentPixels) { tool->setBrushRadius(documentPixels * view.m[0]); }
  QPointF widget(float x, float y) const {
    const MatrixPoint p = view.mapPoint(x, y, 0.0f);
    return QPointF(p.x, p.y);
  }
  void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    if (type == QEvent::MouseButtonPress) tool->mousePressEventCustom(&e, doc, view);
    if (type == QEvent::MouseMove) tool->mouseMoveEventCustom(&e, doc, view);
    if (type == QEvent::MouseButtonRelease) tool->mouseReleaseEventCustom(&e, doc, view);
  }
  // The centre of the current layer's content and its half extent.
  void content(float* cx, float* cy, float* half) const {
    auto* image = static_cast<FrameImageDataBitmap*>(doc->currentLayer->frameImageInForce(0));
    *cx = 0.5f * float(image->minX + image->maxX);
    *cy = 0.5f * float(image->minY + image->maxY);
    *half = 0.4f * float(image->maxX - image->minX);
  }
};

// Per-move times kept for the median.
struct MoveTimes {
  std::vector<double> ms;
  template <typename F>
  void time(benchmark::State& state, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000.0);
  }
  void report(benchmark::State& state, const PaintRig* rig = nullptr) {
    if (rig) {
      state.counters["full_renders"] = double(rig->over.canvas->renderCache.fullRenders());
      state.counters["stroke_radius"] = rig->tool->strokeBrush.radius;
    }
    if (ms.empty()) return;
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    std::nth_element(ms.begin(), ms.begin() + ms.size() * 9 / 10, ms.end());
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    std::nth_element(ms.begin(), ms.begin() + ms.size() * 99 / 100, ms.end());
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  }
};

}  // namespace canvas
}  // namespace qbbench
