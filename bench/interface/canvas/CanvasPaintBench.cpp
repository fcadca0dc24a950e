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
#include "bench/support/EffectBenchFixtures.h"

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

}  // namespace

BENCHMARK(BM_CanvasPaintFull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PainterReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintSmall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintUntiled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintTiled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPaintGrid2048)->Unit(benchmark::kMillisecond)->UseRealTime();
