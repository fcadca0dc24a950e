// The paint tool end to end on the 10-layer sprite documents (the current
// layer in the middle), each figure against an update from scratch of the
// same document in the same run (BM_PaintUpdateFromScratch: a plain render,
// the whole conversion and the copy). Args: threads (through a task arena),
// side. Times are per move; "median_ms" is the median move.
//   BM_PaintStrokeMove (4096): one move of a stroke of radius-20 segments of
//     about 30 pixels, from the handler through the canvas's cached
//     re-render, conversion and copy. Target: median <= 0.03 x the update.
//   BM_PaintHoverDab, BM_PaintPressDab (2048): a radius-32 dab from the
//     handler until a QWidget::render of the canvas, limited to the
//     rectangle the canvas asked to repaint, has drawn it into a 1920 x 1080
//     image; the press with its image step. Target: each <= 0.4 x the update.
//     The presses repeat 40 positions, so once they repeat a dab changes
//     nothing and records no step. The image step keeps only the tiles the
//     dab reaches, so "unready_share" (the share of presses whose step found
//     no warm frame-size buffer in the document's pool) stays 0.
//   BM_PaintPressDabPaced (2048): the same presses a tenth of a second apart
//     (untimed), the quickest a hand clicks: what a user's presses meet.
//     120 presses, so the presses that fill the history are always a sixth.
//   Reported without target: BM_PaintPressDab at 4096, BM_PaintFirstHover
//     (the first hover after an undeclared update: the cache captures) and
//     BM_PaintWorstTiledMove (radius 300 at the smallest zoom, tiling both
//     ways).
// oneTBB before Qt: Qt defines emit as a macro.
#include "bench/support/EffectBenchFixtures.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/CanvasBenchFixtures.h"
#include "bench/support/PaintRigFixtures.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "effects/ImageEffectShadow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtPaintTool.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtToolManager.h"

namespace {

using qbbench::BenchThreads;
using qbbench::canvas::CanvasOver;
using qbbench::canvas::MoveTimes;
using qbbench::canvas::PaintRig;
using qbbench::canvas::spriteDocument;

void BM_PaintUpdateFromScratch(benchmark::State& state) {
  qbbench::canvas::UpdateFromScratch once(spriteDocument(int(state.range(1))));
  BenchThreads threads(state);
  threads.run(once);
  MoveTimes times;
  for (auto _ : state) times.time(state, [&] { threads.run(once); });
  times.report(state);
}

void BM_PaintStrokeMove(benchmark::State& state) {
  PaintRig rig(spriteDocument(int(state.range(1))), 1600, 1000);
  rig.setRadius(20.0f);
  float cx, cy, half;
  rig.content(&cx, &cy, &half);
  BenchThreads threads(state);
  // Back and forth along a diagonal of the content in steps of about 30
  // pixels.
  int step = 0;
  auto point = [&] {
    const int n = int(half / 15.0f);
    const int k = step % (2 * n);
    const float t = float(k < n ? k : 2 * n - k) * 15.0f - half * 0.5f;
    ++step;
    return rig.widget(cx + t, cy + t * 0.5f);
  };
  threads.run([&] {
    rig.over.canvas->updateDisplay(true, nullptr);
    rig.send(QEvent::MouseButtonPress, point(), Qt::LeftButton);
  });
  MoveTimes times;
  for (auto _ : state) {
    const QPointF at = point();
    times.time(state, [&] { threads.run([&] { rig.send(QEvent::MouseMove, at, Qt::LeftButton); }); });
  }
  threads.run([&] { rig.send(QEvent::MouseButtonRelease, point(), Qt::NoButton); });
  times.report(state, &rig);
}

// A dab (hover or press) until the canvas has drawn what it asked to repaint
// into a 1920 x 1080 image; `pause` (untimed) after each press's release.
void dabToScreen(benchmark::State& state, bool press,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  PaintRig rig(spriteDocument(int(state.range(1))), 1920, 1080);
  rig.setRadius(32.0f);
  float cx, cy, half;
  rig.content(&cx, &cy, &half);
  QImage screen(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  BenchThreads threads(state);
  // Warm: the preview image, the undo buffers and the cache hold their
  // memory from here on.
  threads.run([&] {
    rig.over.canvas->updateDisplay(true, nullptr);
    for (int k = 0; k < 3; ++k) {
      rig.send(press ? QEvent::MouseButtonPress : QEvent::MouseMove, rig.widget(cx, cy),
               press ? Qt::LeftButton : Qt::NoButton);
      if (press) rig.send(QEvent::MouseButtonRelease, rig.widget(cx, cy), Qt::NoButton);
    }
  });
  int step = 0;
  MoveTimes times;
  // Presses whose image step found no warm frame-size buffer in the pool.
  const ImageBufferPool& pool = rig.doc->imageBuffers;
  int64_t unready = 0;
  for (auto _ : state) {
    const float t = float(step++ % 40) * 8.0f - 160.0f;
    const QPointF at = rig.widget(cx + t, cy - t);
    const int64_t unreadyBefore = pool.unreadyTakes();
    times.time(state, [&] {
      threads.run([&] {
        rig.send(press ? QEvent::MouseButtonPress : QEvent::MouseMove, at,
                 press ? Qt::LeftButton : Qt::NoButton);
        const QRect shown = rig.over.canvas->lastUpdateRect;
        if (!shown.isEmpty()) {
          QPainter painter(&screen);
          rig.over.canvas->render(&painter, shown.topLeft(), QRegion(shown));
        }
      });
    });
    unready += pool.unreadyTakes() - unreadyBefore;
    if (press) {
      state.PauseTiming();
      rig.send(QEvent::MouseButtonRelease, at, Qt::NoButton);
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
      state.ResumeTiming();
    }
  }
  times.report(state, &rig);
  if (press && !times.ms.empty())
    state.counters["unready_share"] = double(unready) / double(times.ms.size());
  benchmark::DoNotOptimize(screen.constBits());
}

void BM_PaintHoverDab(benchmark::State& state) { dabToScreen(state, false); }
void BM_PaintPressDab(benchmark::State& state) { dabToScreen(state, true); }
void BM_PaintPressDabPaced(benchmark::State& state) {
  dabToScreen(state, true, std::chrono::milliseconds(100));
}

// The document of the stroke press and release benchmark: 10 sprite layers
// of half the side in mixed blend modes, one with a Drop Shadow, the middle
// one current, pixel preview on at the document's own pixelized size; one
// per side, kept for the whole run.
AppDocument* strokeDocument(int side) {
  static std::map<int, std::unique_ptr<AppDocument>> docs;
  std::unique_ptr<AppDocument>& doc = docs[side];
  if (!doc) {
    std::vector<qbbench::render::LayerSpec> specs =
        qbbench::render::plainSpecs(side, qbbench::canvas::kSpriteLayers, side / 2);
    const int modes[qbbench::canvas::kSpriteLayers] = {0, 5, 0, 1, 2, 0, 6, 0, 8, 4};
    for (size_t i = 0; i < specs.size(); ++i) specs[i].mode = modes[i];
    doc = qbbench::render::makeDocument(side, side, specs);
    doc->master.children[2]->effects.add(new ImageEffectShadow(true));
    doc->pixelPreview = true;
    doc->setCurrentLayer(doc->master.children[qbbench::canvas::kSpriteLayers / 2]);
  }
  return doc.get();
}

// Args: threads, side. Each iteration is one stroke with the brush through
// the canvas: a press, 100 moves of about 8 document pixels (radius 20)
// across the current layer's content, a release; the press and the release
// are timed (the iteration's time is their sum), the moves are not.
// Counters, medians over the strokes: "press_ms", "release_ms"; beside them
// two anchors of the same run: "move_ms", a move of the same strokes, and
// "frame_copy_ms", a copy of the whole frame (what an undo step copying the
// frame costs at that size). Target: press and release each under 2 ms at
// both sides, not growing with the document. Run with
// --benchmark_filter=BM_PaintStrokePressRelease.
void BM_PaintStrokePressRelease(benchmark::State& state) {
  PaintRig rig(strokeDocument(int(state.range(1))), 1600, 1000);
  rig.setRadius(20.0f);
  float cx, cy, half;
  rig.content(&cx, &cy, &half);  // half >= 800: the strokes stay on the sprite
  BenchThreads threads(state);
  threads.run([&] { rig.over.canvas->updateDisplay(true, nullptr); });
  MoveTimes press, release, move, copy;
  auto timed = [&](MoveTimes& into, auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    threads.run(f);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    into.ms.push_back(seconds * 1000.0);
    return seconds;
  };
  int stroke = 0;
  for (auto _ : state) {
    // Strokes in turn along four diagonals, each colour in turn, so that
    // every stroke changes pixels.
    const float dx = (stroke & 1) ? 8.0f : -8.0f, dy = (stroke & 2) ? 8.0f : -8.0f;
    currentPaintColor = (stroke % 3 == 0)   ? LxRGBColor(250, 40, 90, 255)
                        : (stroke % 3 == 1) ? LxRGBColor(20, 200, 90, 255)
                                            : LxRGBColor(30, 60, 220, 255);
    ++stroke;
    double seconds = timed(press, [&] {
      rig.send(QEvent::MouseButtonPress, rig.widget(cx, cy), Qt::LeftButton);
    });
    QPointF at = rig.widget(cx, cy);
    for (int k = 1; k <= 100; ++k) {
      at = rig.widget(cx + dx * float(k), cy + dy * float(k));
      timed(move, [&] { rig.send(QEvent::MouseMove, at, Qt::LeftButton); });
    }
    seconds += timed(release, [&] { rig.send(QEvent::MouseButtonRelease, at, Qt::NoButton); });
    state.SetIterationTime(seconds);
  }
  // The anchor copy: the current layer's frame into a buffer of its size,
  // warm after the first.
  auto* frame =
      static_cast<FrameImageDataBitmap*>(rig.doc->currentLayer->frameImageInForce(-1));
  frame->rebuildFullImage(&rig.doc->imageBuffers);
  IntImage into(frame->fullImage->width, frame->fullImage->height, IntImage::INT_IMG_RGBA,
                IntImage::INT_IMG_8);
  const size_t bytes = size_t(into.width) * size_t(into.height) * 4;
  for (int k = 0; k < 8; ++k)
    timed(copy, [&] { std::memcpy(into.data, frame->fullImage->data, bytes); });
  benchmark::DoNotOptimize(into.data);
  auto median = [](std::vector<double>& ms) {
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
  };
  if (press.ms.empty()) return;
  state.counters["press_ms"] = median(press.ms);
  state.counters["release_ms"] = median(release.ms);
  state.counters["move_ms"] = median(move.ms);
  state.counters["frame_copy_ms"] = median(copy.ms);
  state.counters["undo_steps"] = double(rig.doc->history.undoList.count);
}

void BM_PaintFirstHover(benchmark::State& state) {
  PaintRig rig(spriteDocument(int(state.range(1))), 1600, 1000);
  rig.setRadius(32.0f);
  float cx, cy, half;
  rig.content(&cx, &cy, &half);
  BenchThreads threads(state);
  threads.run([&] { rig.send(QEvent::MouseMove, rig.widget(cx, cy), Qt::NoButton); });
  MoveTimes times;
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    threads.run([&] { rig.over.canvas->updateDisplay(true, nullptr); });
    state.ResumeTiming();
    const QPointF at = rig.widget(cx + float(step++ % 10), cy);
    times.time(state, [&] { threads.run([&] { rig.send(QEvent::MouseMove, at, Qt::NoButton); }); });
  }
  times.report(state, &rig);
}

void BM_PaintWorstTiledMove(benchmark::State& state) {
  PaintRig rig(spriteDocument(int(state.range(1))), 1600, 1000);
  // The smallest zoom: the document shown 10 view pixels wide.
  const float side = float(rig.doc->width);
  rig.view = MatrixOld();
  rig.view.m[0] = rig.view.m[5] = 10.0f / side;
  rig.view.m[12] = 800.0f;
  rig.view.m[13] = 500.0f;
  rig.tool->setBrushRadius(300.0f);
  const int32_t tiles = tileMode;
  tileMode = 3;
  BenchThreads threads(state);
  threads.run([&] {
    rig.over.canvas->updateDisplay(true, nullptr);
    rig.send(QEvent::MouseButtonPress, rig.widget(side * 0.5f, side * 0.5f), Qt::LeftButton);
  });
  MoveTimes times;
  int step = 0;
  for (auto _ : state) {
    const QPointF at = rig.widget(side * (0.3f + 0.01f * float(step++ % 40)), side * 0.5f);
    times.time(state, [&] { threads.run([&] { rig.send(QEvent::MouseMove, at, Qt::LeftButton); }); });
  }
  threads.run([&] { rig.send(QEvent::MouseButtonRelease, rig.widget(0, 0), Qt::NoButton); });
  tileMode = tiles;
  times.report(state, &rig);
}

void args(benchmark::internal::Benchmark* b, std::initializer_list<int> sides) {
  b->ArgNames({"threads", "side"});
  for (int side : sides)
    for (int t : {1, 2}) b->Args({t, side});
  b->Unit(benchmark::kMillisecond)->UseManualTime();
}

}  // namespace

BENCHMARK(BM_PaintUpdateFromScratch)->Apply([](auto* b) { args(b, {2048, 4096}); });
BENCHMARK(BM_PaintStrokeMove)->Apply([](auto* b) { args(b, {4096}); });
BENCHMARK(BM_PaintHoverDab)->Apply([](auto* b) { args(b, {2048}); });
BENCHMARK(BM_PaintPressDab)->Apply([](auto* b) { args(b, {2048, 4096}); });
BENCHMARK(BM_PaintPressDabPaced)->Apply([](auto* b) { args(b, {2048}); })->Iterations(120);
BENCHMARK(BM_PaintStrokePressRelease)
    ->ArgNames({"threads", "side"})
    ->Args({2, 4096})
    ->Args({2, 8192})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PaintFirstHover)->Apply([](auto* b) { args(b, {4096}); });
BENCHMARK(BM_PaintWorstTiledMove)->Apply([](auto* b) { args(b, {4096}); });
