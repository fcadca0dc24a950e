// One move step of the shapes tool's drag (restore what the previous step
// drew, draw the shape again, declare the change), without a canvas
// listening: a 512 x 512 rectangle, or a circle of radius 256, growing by one
// pixel a step. Args: threads (through a task arena), layer side (1024 or
// 4096; the document has the layer's size, identity view).
// Target: at 4096 at most 1.2 x the same step at 1024 (the cost follows the
// shape, not the layer).
// oneTBB before Qt: Qt defines emit as a macro.
#include "bench/support/EffectBenchFixtures.h"

#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/WidgetBenchApplication.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtShapesTool.h"

namespace {

using qbbench::BenchThreads;

void shapeSteps(benchmark::State& state, int shape) {
  qbbench::widgetBenchApplication();
  const int side = int(state.range(1));
  AppDocument doc(side, side);
  IntImage image(side, side, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.1, 0.3, 0.5, 1.0), false);
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString("layer"));
  doc.addLayer(layer, GrowString("0"));
  doc.setCurrentLayer(layer);
  qtShapesTool tool;
  tool.shapeMode = shape;
  currentPaintColor = LxRGBColor(250, 40, 90, 255);
  const MatrixOld view;
  const QPointF anchor(100.0, 100.0);
  // The rectangle reaches from the anchor, the circle is centred on it.
  const double start = shape == qtShapesTool::SHAPE_CIRCLE ? 256.0 : 512.0;
  auto send = [&](QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    if (type == QEvent::MouseButtonPress) tool.mousePressEventCustom(&e, &doc, view);
    if (type == QEvent::MouseMove) tool.mouseMoveEventCustom(&e, &doc, view);
  };
  BenchThreads threads(state);
  const QPointF circleAnchor(600.0, 600.0);
  const QPointF from = shape == qtShapesTool::SHAPE_CIRCLE ? circleAnchor : anchor;
  threads.run([&] { send(QEvent::MouseButtonPress, from); });
  int step = 0;
  for (auto _ : state) {
    const double d = start + double(step++ % 128);
    const QPointF to = shape == qtShapesTool::SHAPE_CIRCLE ? from + QPointF(d, 0.0)
                                                          : from + QPointF(d, d);
    threads.run([&] { send(QEvent::MouseMove, to); });
  }
  delete doc.pendingImageUndo;
  doc.pendingImageUndo = nullptr;
}

void BM_ShapesRectangleStep(benchmark::State& state) {
  shapeSteps(state, qtShapesTool::SHAPE_RECTANGLE);
}
void BM_ShapesCircleStep(benchmark::State& state) { shapeSteps(state, qtShapesTool::SHAPE_CIRCLE); }

void args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "side"});
  for (int side : {1024, 4096})
    for (int t : {1, 2}) b->Args({t, side});
  b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_ShapesRectangleStep)->Apply(args);
BENCHMARK(BM_ShapesCircleStep)->Apply(args);
