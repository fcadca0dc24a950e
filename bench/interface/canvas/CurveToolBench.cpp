// The curve tool on a shape of 200 curves of 50 nodes each (horizontal
// waves 25 document pixels apart, seen through the identity view: the hit
// radius is 10).
//
// BM_CurveHoverStep: one pointer move without a button near curve 100 with
// nothing selected: the search for the item under the pointer and the split
// search. Target: at most 3 x BM_CurveNearestPointOneCurve, the nearest-point
// search on that one curve alone (same run).
// BM_CurveDragStep: one drag step of one node of that curve: the node moves,
// the frame's bounds are computed again, changedDrawing goes out. Reported,
// no target.
//
// The overlay, with the view squeezed five times vertically so that the
// whole shape fits 1600 x 1000, curve 100's last node selected:
// BM_CurveOverlayFullPaint: updateOverlay and a paint of the whole overlay
// into a 1600 x 1000 image. BM_CurveOverlayHoverRepaint: updateOverlay and a
// paint clipped to the rectangle a pointer move in CURVE_EXTEND asks to
// repaint (the preview before and after). Target: at most 0.1 x the full
// paint (same run).

#include <benchmark/benchmark.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

#include "bench/WidgetBenchApplication.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "interface/canvas/CurveGeometry.h"
#include "interface/canvas/qtBezierTool.h"

namespace {

constexpr int kCurves = 200;
constexpr int kNodes = 50;
constexpr int kNear = 100;

VectorShape waveShape() {
  VectorShape shape;
  for (int c = 0; c < kCurves; ++c) {
    VectorCurve curve;
    const float y = 25.0f * static_cast<float>(c);
    for (int i = 0; i < kNodes; ++i) {
      VectorNode node;
      const float x = 30.0f * static_cast<float>(i);
      const float wiggle = (i % 2 == 0) ? 3.0f : -3.0f;
      node.pos = VectorPoint{x, y + wiggle};
      node.inHandle = VectorPoint{x - 10.0f, y + wiggle};
      node.outHandle = VectorPoint{x + 10.0f, y + wiggle};
      node.continuity = 1;
      curve.nodes.push_back(node);
    }
    shape.curves.push_back(curve);
  }
  return shape;
}

struct CurveBenchScene {
  AppDocument doc{1600, 1000};
  DocumentLayer* layer = nullptr;
  std::unique_ptr<qtBezierTool> tool;
  MatrixOld view;

  CurveBenchScene() {
    qbbench::widgetBenchApplication();
    layer = new DocumentLayer(new FrameImageDataVector(waveShape()), GrowString("waves"));
    doc.master.insertChild(layer, 0);
    doc.setCurrentLayer(layer);
    tool = std::make_unique<qtBezierTool>();
    tool->resize(1600, 1000);
  }
  bool move(QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(QEvent::MouseMove, at, Qt::NoButton, buttons, Qt::NoModifier);
    return tool->mouseMoveEventCustom(&e, &doc, view);
  }
};

// Between two nodes of curve 100, 4 below its line: nothing under the
// pointer, the curve within reach.
const QPointF kHoverPoint(315.0, 25.0 * kNear + 4.0);

void BM_CurveNearestPointOneCurve(benchmark::State& state) {
  const VectorShape shape = waveShape();
  const VectorPoint q{static_cast<float>(kHoverPoint.x()), static_cast<float>(kHoverPoint.y())};
  for (auto _ : state) {
    benchmark::DoNotOptimize(nearestCurvePoint(shape.curves[kNear], q));
  }
}
BENCHMARK(BM_CurveNearestPointOneCurve);

void BM_CurveHoverStep(benchmark::State& state) {
  CurveBenchScene scene;
  scene.move(kHoverPoint, Qt::NoButton);
  if (scene.tool->state != CURVE_SPLIT || scene.tool->splitCurve != kNear) {
    state.SkipWithError("the pointer is not near curve 100");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.move(kHoverPoint, Qt::NoButton));
  }
}
BENCHMARK(BM_CurveHoverStep);

void BM_CurveDragStep(benchmark::State& state) {
  CurveBenchScene scene;
  const QPointF node(300.0, 25.0 * kNear + 3.0);  // node 10 of curve 100
  scene.move(node, Qt::NoButton);
  QMouseEvent press(QEvent::MouseButtonPress, node, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  scene.tool->mousePressEventCustom(&press, &scene.doc, scene.view);
  if (scene.tool->activeIndex != 10 || scene.tool->activeCurve != kNear) {
    state.SkipWithError("the press did not grab node 10 of curve 100");
    return;
  }
  double dx = 1.0;
  for (auto _ : state) {
    scene.move(QPointF(node.x() + dx, node.y()), Qt::LeftButton);
    dx = -dx;
  }
}
BENCHMARK(BM_CurveDragStep);

MatrixOld squeezedView() {
  MatrixOld view;
  view.m[5] = 0.2f;
  view.m[12] = 20.0f;
  view.m[13] = 10.0f;
  return view;
}

// The overlay scene: curve 100's last node selected, the pointer beyond it.
struct OverlayBenchScene : CurveBenchScene {
  OverlayBenchScene() {
    view = squeezedView();
    tool->selection.assign(1, CurveNodeRef{kNodes - 1, kNear, nullptr});
    move(QPointF(1540.0, 480.0), Qt::NoButton);
  }
};

void BM_CurveOverlayFullPaint(benchmark::State& state) {
  OverlayBenchScene scene;
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    scene.tool->updateOverlay(&scene.doc, scene.view);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.tool->paintOverlay(painter, image.rect());
  }
}
BENCHMARK(BM_CurveOverlayFullPaint)->Unit(benchmark::kMicrosecond);

void BM_CurveOverlayHoverRepaint(benchmark::State& state) {
  OverlayBenchScene scene;
  scene.tool->updateOverlay(&scene.doc, scene.view);
  if (scene.tool->state != CURVE_EXTEND) {
    state.SkipWithError("not extending");
    return;
  }
  const auto before = curveOverlayHoverItems(scene.tool->overlayState());
  scene.move(QPointF(1560.0, 470.0), Qt::NoButton);
  const QRect rect = changedOverlayBox(before, curveOverlayHoverItems(scene.tool->overlayState()));
  if (rect.isEmpty() || rect.width() > 100 || rect.height() > 100) {
    state.SkipWithError("the move asked for no small repaint");
    return;
  }
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (auto _ : state) {
    scene.tool->updateOverlay(&scene.doc, scene.view);
    QPainter painter(&image);
    painter.setClipRect(rect);
    scene.tool->paintOverlay(painter, rect);
  }
}
BENCHMARK(BM_CurveOverlayHoverRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
