// The canvas's redraws on 10-layer sprite documents (sprites of half the
// side, the current layer in the middle), HD preview, sRGB working space.
// Args: threads (through a task arena), side.
//   BM_CanvasDeclaredUpdate: a 64 x 64 change of the current layer declared,
//     then the redraw (render through the cache, conversion and copy of the
//     changed block) against BM_CacheRedoOfChange, the cache's own re-render
//     of the same change. Target: at most 2x on 2 threads.
//   BM_CanvasUndeclaredUpdate: a redraw nobody declared against
//     BM_PlainRenderConvertCopy, a plain renderFrame plus the whole
//     conversion and copy on images made outside the loop. Target: at most
//     1.1x. BM_CanvasCaptureUpdate: the first declared redraw after an
//     undeclared one (the cache captures) against the same anchors. Target:
//     at most 1.5x at 4096. Counters: the cache's memory, first_ms (the
//     canvas's very first capture, in fresh memory).
//   BM_BlockConversion: displayImage converted and copied block by block
//     into the QImage (as a full redraw does) against BM_WholeConversion,
//     convertImageToDisplay and copyToQImage of the whole image in place.
//     Target: at most 1.2x at 2048.
//   BM_CopyToQImage8 against BM_Memcpy8 (the same bytes): at most 1.5x at
//     2048 on 2 threads.
//   BM_CanvasShadowRedraw: a redraw nobody declared of the 4096 mixed
//     document, whose top layer is a 256 x 256 sprite on a 4096 x 4096 layer;
//     Arg shadow 1 with a Drop Shadow (defaults) on that layer, 0 without
//     (the anchor). Target: at most 1.5x the anchor.
// oneTBB before Qt: Qt defines emit as a macro.
#include "bench/support/EffectBenchFixtures.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/WidgetBenchApplication.h"
#include "bench/support/CanvasBenchFixtures.h"
#include "bench/support/RenderDocumentFixtures.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/DisplayConversion.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"

namespace {

using qbbench::BenchThreads;
using namespace qbbench::render;

// The current layer's bitmap, a 64 x 64 square in the middle of its content
// and a way to change it.
struct Change {
  FrameImageDataBitmap* image = nullptr;
  IntImage::Bounds rect;
  uint8_t shade = 0;
  explicit Change(DocumentLayer* focus) {
    image = dynamic_cast<FrameImageDataBitmap*>(focus->frameImageInForce(0));
    image->rebuildFullImage();
    rect = {(image->minX + image->maxX) / 2 - 32, (image->minY + image->maxY) / 2 - 32, 64, 64};
  }
  void apply() {
    ++shade;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      uint8_t* row = image->fullImage->data + image->fullImage->sampleOffset(rect.x, y);
      for (int x = 0; x < rect.width; ++x) {
        const uint8_t px[4] = {shade, uint8_t(255 - shade), 40, 255};
        std::memcpy(row + 4 * x, px, 4);
      }
    }
  }
  QRect qrect() const { return QRect(rect.x, rect.y, rect.width, rect.height); }
};

AppDocument* spriteDocument(int side) { return qbbench::canvas::spriteDocument(side); }

struct CanvasOver : qbbench::canvas::CanvasOver {
  explicit CanvasOver(AppDocument* doc) : qbbench::canvas::CanvasOver(doc, 1600, 1000) {}
  void declaredRedraw(const QRect& rect) {
    emit canvas->toolManager->changedCurrentLayerOnly(rect);
    emit canvas->toolManager->changedDrawingRect(rect);
  }
};

void BM_CanvasDeclaredUpdate(benchmark::State& state) {
  AppDocument* doc = spriteDocument(int(state.range(1)));
  Change change(doc->currentLayer);
  CanvasOver over(doc);
  BenchThreads threads(state);
  threads.run([&] {
    over.canvas->updateDisplay(false, nullptr);
    over.declaredRedraw(change.qrect());
  });
  const uint64_t full = over.canvas->renderCache.fullRenders();
  for (auto _ : state) {
    change.apply();
    threads.run([&] { over.declaredRedraw(change.qrect()); });
  }
  if (over.canvas->renderCache.fullRenders() != full) state.SkipWithError("rendered from scratch");
}

void BM_CacheRedoOfChange(benchmark::State& state) {
  AppDocument* doc = spriteDocument(int(state.range(1)));
  Change change(doc->currentLayer);
  IntImage out(doc->width, doc->height, RGBA, D8);
  RenderCache cache;
  BenchThreads threads(state);
  const float time = doc->currentFrame / doc->framesPerSecond;
  threads.run([&] { doc->renderFrame(&out, false, {doc->currentFrame, time}, &doc->master, &cache); });
  for (auto _ : state) {
    change.apply();
    cache.invalidateFocus(change.rect);
    threads.run([&] { doc->renderFrame(&out, false, {doc->currentFrame, time}, &doc->master, &cache); });
    benchmark::DoNotOptimize(out.data);
  }
}

void BM_CanvasUndeclaredUpdate(benchmark::State& state) {
  AppDocument* doc = spriteDocument(int(state.range(1)));
  CanvasOver over(doc);
  BenchThreads threads(state);
  threads.run([&] { over.canvas->updateDisplay(false, nullptr); });
  for (auto _ : state) threads.run([&] { over.canvas->updateDisplay(false, nullptr); });
}

void BM_PlainRenderConvertCopy(benchmark::State& state) {
  qbbench::canvas::UpdateFromScratch once(spriteDocument(int(state.range(1))));
  BenchThreads threads(state);
  threads.run(once);
  for (auto _ : state) threads.run(once);
  benchmark::DoNotOptimize(once.shown.constBits());
}

void BM_CanvasCaptureUpdate(benchmark::State& state) {
  AppDocument* doc = spriteDocument(int(state.range(1)));
  Change change(doc->currentLayer);
  CanvasOver over(doc);
  BenchThreads threads(state);
  // The canvas's first capture meets fresh memory (a one-off per canvas and
  // size, reported apart); every later one reuses the images of the capture
  // before it, which is what each first move after an undeclared change pays.
  threads.run([&] { over.canvas->updateDisplay(false, nullptr); });
  change.apply();
  const auto start = std::chrono::steady_clock::now();
  threads.run([&] { over.declaredRedraw(change.qrect()); });
  state.counters["first_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) {
    state.PauseTiming();
    threads.run([&] { over.canvas->updateDisplay(false, nullptr); });
    change.apply();
    state.ResumeTiming();
    threads.run([&] { over.declaredRedraw(change.qrect()); });
  }
  state.counters["cache_MiB"] = double(over.canvas->renderCache.memoryBytes()) / (1024.0 * 1024.0);
}

// What a full redraw does after its render: the whole image converted and
// copied block by block into the displayed QImage.
void BM_BlockConversion(benchmark::State& state) {
  const int side = int(state.range(1));
  AppDocument* doc = spriteDocument(side);
  ColorProfileManager profile(3);
  IntImage rendered(side, side, RGBA, D8);
  doc->renderFrame(&rendered, false, {0, 0.0f}, &doc->master);
  IntImage block;
  QImage shown(side, side, QImage::Format_ARGB32);
  BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] {
      convertRenderToDisplay(rendered, PixelRect{0, 0, side, side}, profile, true, block, shown);
    });
  }
  benchmark::DoNotOptimize(shown.constBits());
}

void BM_WholeConversion(benchmark::State& state) {
  const int side = int(state.range(1));
  AppDocument* doc = spriteDocument(side);
  ColorProfileManager profile(3);
  IntImage rendered(side, side, RGBA, D8);
  doc->renderFrame(&rendered, false, {0, 0.0f}, &doc->master);
  IntImage work(side, side, RGBA, D8);
  QImage shown(side, side, QImage::Format_ARGB32);
  BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(work.data, rendered.data, size_t(side) * side * 4);
    state.ResumeTiming();
    threads.run([&] {
      convertImageToDisplay(work, profile);
      copyToQImage(shown, work);
    });
  }
  benchmark::DoNotOptimize(shown.constBits());
}

void BM_CopyToQImage8(benchmark::State& state) {
  const int side = int(state.range(1));
  IntImage image(side, side, RGBA, D8);
  std::memset(image.data, 77, size_t(side) * side * 4);
  QImage shown(side, side, QImage::Format_ARGB32);
  BenchThreads threads(state);
  for (auto _ : state) threads.run([&] { copyToQImage(shown, image); });
  benchmark::DoNotOptimize(shown.constBits());
}

void BM_Memcpy8(benchmark::State& state) {
  const int side = int(state.range(1));
  std::vector<uint8_t> from(size_t(side) * side * 4, 77), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  }
}

void BM_CanvasShadowRedraw(benchmark::State& state) {
  AppDocument* doc = qbbench::canvas::mixedDocument(4096, state.range(1) != 0);
  CanvasOver over(doc);
  BenchThreads threads(state);
  threads.run([&] { over.canvas->updateDisplay(false, nullptr); });
  for (auto _ : state) threads.run([&] { over.canvas->updateDisplay(false, nullptr); });
}

void sizeArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "side"});
  for (int side : {2048, 4096})
    for (int t : {1, 2}) b->Args({t, side});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_CanvasDeclaredUpdate)->Apply(sizeArgs);
BENCHMARK(BM_CacheRedoOfChange)->Apply(sizeArgs);
BENCHMARK(BM_CanvasUndeclaredUpdate)->Apply(sizeArgs);
BENCHMARK(BM_PlainRenderConvertCopy)->Apply(sizeArgs);
BENCHMARK(BM_CanvasCaptureUpdate)->Apply(sizeArgs);
BENCHMARK(BM_BlockConversion)->Apply(sizeArgs);
BENCHMARK(BM_WholeConversion)->Apply(sizeArgs);
BENCHMARK(BM_CopyToQImage8)->Apply(sizeArgs);
BENCHMARK(BM_Memcpy8)->Apply(sizeArgs);
BENCHMARK(BM_CanvasShadowRedraw)->Apply([](auto* b) {
  b->ArgNames({"threads", "shadow"});
  for (int t : {1, 2})
    for (int shadow : {0, 1}) b->Args({t, shadow});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
});
