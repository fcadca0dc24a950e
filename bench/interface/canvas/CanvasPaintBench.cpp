// The canvas's paint handler on a 1600 x 1000 canvas showing a 2048 x 2048
// display image, one thread, offscreen.
//   BM_CanvasPaintFull: a full paint with the pixel grid of a 256 x 256
//     pixelized document at spacing 1, against BM_PainterReference: the same
//     background fill, image draw and grid lines issued straight to a
//     QPainter. Target: at most 1.2x.
//   BM_CanvasPaintSmall: a 32 x 32 repaint of that canvas. Target: at most
//     0.05x the full paint.
//   BM_CanvasPaintTiled: a 4 x 4 document at one view pixel per copy, tiled
//     both ways, against BM_CanvasPaintUntiled. Target: at most 2x.
//   BM_CanvasPaintGrid2048: a 2048-line grid (no target).
// The brush through the canvas on the mixed documents (4096 with 10 layers,
// 8192 with 50: blend modes, a Drop Shadow sprite, pixel preview on):
//   BM_PaintGridDab: each dab of strokes of a press, 100 moves and a release,
//     from the move handler until the canvas has drawn the rectangle it asked
//     to repaint into a 1920 x 1080 image. Args: threads, side, radius
//     (document pixels), fit (0: 100 %, 1: fitted), grid (1: the program's
//     default, "DrawGrids" on at spacing 1; 0: off, the anchor). Counters
//     median_ms and p99_ms per dab. Target: with the grid, median at most
//     1.5x the same stroke without it and p99 under 8.3 ms.
#include "bench/support/EffectBenchFixtures.h"
// oneTBB before Qt: Qt defines emit as a macro.
#include "bench/support/PaintRigFixtures.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/WidgetBenchApplication.h"
#include "document/AppDocument.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasWindow.h"

namespace {

constexpr int kWidth = 1600, kHeight = 1000;

struct PaintedCanvas {
  DocumentList list;
  AppDocument* doc;
  std::unique_ptr<qtCanvasWindow> canvas;
  QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
  PaintedCanvas(int docSide, int pixelSide, int imageSide) {
    qbbench::widgetBenchApplication();
    doc = list.addNewDocument(docSide, docSide);
    doc->pixelWidth = doc->pixelHeight = pixelSide;
    list.backgroundColor = LxRGBColor(40, 40, 40);
    canvas.reset(new qtCanvasWindow(nullptr, &list));
    canvas->resize(kWidth, kHeight);
    canvas->colorProfile.setColorProfile(0);
    canvas->displayQImage = new QImage(imageSide, imageSide, QImage::Format_ARGB32);
    canvas->displayQImage->fill(qRgba(200, 30, 30, 255));
    ViewCamera& camera = canvas->camera;
    camera.documentRect[2] = camera.documentRect[3] = float(docSide);
    const float scale = 960.0f / float(docSide);
    camera.viewMatrix.m[0] = camera.viewMatrix.m[5] = scale;
    camera.viewMatrix.m[12] = 320.0f;
    camera.viewMatrix.m[13] = 20.0f;
  }
  ~PaintedCanvas() {
    tileMode = 0;
    gridLineSpacing = 1;
  }
  void paint(const QRect& rect) { canvas->render(&target, rect.topLeft(), QRegion(rect)); }
};

void BM_CanvasPaintFull(benchmark::State& state) {
  PaintedCanvas painted(2048, 256, 2048);
  for (auto _ : state) painted.paint(QRect(0, 0, kWidth, kHeight));
}

void BM_PainterReference(benchmark::State& state) {
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QImage image(2048, 2048, QImage::Format_ARGB32);
  image.fill(qRgba(200, 30, 30, 255));
  for (auto _ : state) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRect(0, 0, kWidth, kHeight), QColor(40, 40, 40));
    painter.drawImage(QRectF(320, 20, 960, 960), image);
    painter.setPen(QPen(QColor(91, 91, 91, 127), 1));
    painter.drawRect(QRectF(319, 19, 961, 961));
    for (int i = 1; i < 256; ++i) {
      const int at = int(320.5 + 960.0 * i / 256);
      painter.drawLine(at, 980, at, 20);
      const int y = int(20.5 + 960.0 * i / 256);
      painter.drawLine(320, y, 1280, y);
    }
    painter.drawLine(800, 980, 800, 20);
    painter.drawLine(320, 500, 1280, 500);
  }
}

void BM_CanvasPaintSmall(benchmark::State& state) {
  PaintedCanvas painted(2048, 256, 2048);
  for (auto _ : state) painted.paint(QRect(700, 400, 32, 32));
}

void BM_CanvasPaintUntiled(benchmark::State& state) {
  PaintedCanvas painted(4, 4, 4);
  painted.canvas->drawGrids = false;
  for (auto _ : state) painted.paint(QRect(0, 0, kWidth, kHeight));
}

void BM_CanvasPaintTiled(benchmark::State& state) {
  PaintedCanvas painted(4, 4, 4);
  painted.canvas->drawGrids = false;
  ViewCamera& camera = painted.canvas->camera;
  camera.viewMatrix.m[0] = camera.viewMatrix.m[5] = 0.25f;  // one view pixel per copy
  tileMode = 3;
  for (auto _ : state) painted.paint(QRect(0, 0, kWidth, kHeight));
}

void BM_CanvasPaintGrid2048(benchmark::State& state) {
  PaintedCanvas painted(2048, 2048, 2048);
  for (auto _ : state) painted.paint(QRect(0, 0, kWidth, kHeight));
}

void BM_PaintGridDab(benchmark::State& state) {
  const int side = int(state.range(1));
  const float radius = float(state.range(2));
  const bool fitted = state.range(3) != 0;
  qbbench::canvas::PaintRig rig(qbbench::canvas::mixedDocument(side, true), 1920, 1080);
  qtCanvasWindow* canvas = rig.over.canvas.get();
  canvas->drawGrids = state.range(4) != 0;
  gridLineSpacing = 1;
  gridLineAlpha = 0.5f;
  float cx, cy, half;
  rig.content(&cx, &cy, &half);
  if (!fitted) {
    // One view pixel a document pixel, the content's centre in the middle.
    ViewCamera& camera = canvas->camera;
    camera.fitted = false;
    camera.viewMatrix = MatrixOld();
    camera.viewMatrix.m[12] = 960.0f - cx;
    camera.viewMatrix.m[13] = 540.0f - cy;
    rig.view = camera.viewMatrix;
  }
  rig.tool->setBrushRadius(radius * rig.view.m[0]);
  QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  qbbench::BenchThreads threads(state);
  int move = 0;
  // A stroke of 100 moves back and forth along a diagonal through the
  // content's centre, 6 document pixels a move.
  auto point = [&] {
    const int k = move % 100;
    const float t = float(k < 50 ? k : 100 - k) * 6.0f - 150.0f;
    return rig.widget(cx + t, cy + t * 0.5f);
  };
  threads.run([&] {
    canvas->updateDisplay(true, nullptr);
    rig.send(QEvent::MouseButtonPress, point(), Qt::LeftButton);
  });
  qbbench::canvas::MoveTimes times;
  for (auto _ : state) {
    ++move;
    const QPointF at = point();
    times.time(state, [&] {
      threads.run([&] {
        rig.send(QEvent::MouseMove, at, Qt::LeftButton);
        const QRect shown = canvas->lastUpdateRect;
        if (!shown.isEmpty()) {
          QPainter painter(&screen);
          canvas->render(&painter, shown.topLeft(), QRegion(shown));
        }
      });
    });
    if (move % 100 == 0) {
      state.PauseTiming();
      threads.run([&] {
        rig.send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        rig.send(QEvent::MouseButtonPress, point(), Qt::LeftButton);
      });
      state.ResumeTiming();
    }
  }
  threads.run([&] { rig.send(QEvent::MouseButtonRelease, point(), Qt::NoButton); });
  times.report(state, &rig);
  benchmark::DoNotOptimize(screen.constBits());
}

void gridDabArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "side", "radius", "fit", "grid"});
  for (int side : {4096, 8192})
    for (int radius : {2, 64})
      for (int fit : {0, 1})
        for (int grid : {0, 1}) b->Args({2, side, radius, fit, grid});
  b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);
}

}  // namespace

BENCHMARK(BM_PaintGridDab)->Apply(gridDabArgs);
BENCHMARK(BM_CanvasPaintFull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PainterReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintSmall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintUntiled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintTiled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintGrid2048)->Unit(benchmark::kMillisecond)->UseRealTime();
