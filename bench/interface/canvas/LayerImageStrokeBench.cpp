// A pixel stroke with its bracket (the image undo step, the content bounds
// widened and rescanned, the step recorded) beside the same dabs alone, on a
// 4096 x 4096 layer holding a 1024 x 1024 opaque sprite.
//
// Target: StrokeBracket <= 2 x DabsAlone at radius 32, same thread count,
// same run (radius 16 reported too).

// oneTBB's headers (through the fixtures) come before Qt's.
#include "bench/support/EffectBenchFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/LayerImageStroke.h"

namespace {

constexpr int kLayerSize = 4096;
constexpr int kDabs = 1000;

// A document of the layer's size whose only layer (current) holds the sprite
// in its middle.
std::unique_ptr<AppDocument> spriteDocument() {
  auto doc = std::make_unique<AppDocument>(kLayerSize, kLayerSize);
  IntImage image(kLayerSize, kLayerSize, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0, 0, 0, 0), false);
  image.fillRect(1536, 1536, 1024, 1024, 0, 0.2, 0.6, 0.3, 1.0);
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(&image), GrowString("sprite"));
  doc->addLayer(layer, GrowString("0"));
  doc->setCurrentLayer(layer);
  return doc;
}

// The dabs of one stroke: hard-edged discs along the diagonal, in a colour
// that changes from stroke to stroke, so that every stroke changes pixels
// (a stroke that changes nothing keeps a whole-image undo copy).
void paintDabs(IntImage& image, float radius, int stroke) {
  const double red = (stroke % 2) ? 0.9 : 0.5;
  for (int i = 0; i < kDabs; ++i) {
    const int c = 1024 + i * 2;
    image.drawSoftDisc(c, c, 0, red, 0.1, 0.1, 1.0, radius, radius);
  }
}

// Arguments: threads, radius.
void BM_StrokeBracket(benchmark::State& state) {
  qbbench::BenchThreads threads(state);
  const float radius = static_cast<float>(state.range(1));
  std::unique_ptr<AppDocument> doc = spriteDocument();
  int stroke = 0;
  for (auto _ : state) {
    ++stroke;
    threads.run([&] {
      beginLayerImageUndo(doc.get());
      setFrameContentBoundsToFull(doc.get());
      FrameImageDataBitmap* frame = currentBitmapFrameImage(doc.get(), true);
      frame->rebuildFullImage();
      paintDabs(*frame->fullImage, radius, stroke);
      recomputeFrameContentBounds(doc.get());
      UndoCommand* step = doc->pendingImageUndo;
      doc->pendingImageUndo = nullptr;
      doc->history.addCommand(step);
    });
  }
}
BENCHMARK(BM_StrokeBracket)
    ->ArgNames({"threads", "radius"})
    ->Args({1, 32})
    ->Args({2, 32})
    ->Args({1, 16})
    ->Args({2, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DabsAlone(benchmark::State& state) {
  qbbench::BenchThreads threads(state);
  const float radius = static_cast<float>(state.range(1));
  std::unique_ptr<AppDocument> doc = spriteDocument();
  FrameImageDataBitmap* frame = currentBitmapFrameImage(doc.get(), true);
  int stroke = 0;
  for (auto _ : state) {
    ++stroke;
    threads.run([&] { paintDabs(*frame->fullImage, radius, stroke); });
  }
}
BENCHMARK(BM_DabsAlone)
    ->ArgNames({"threads", "radius"})
    ->Args({1, 32})
    ->Args({2, 32})
    ->Args({1, 16})
    ->Args({2, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
