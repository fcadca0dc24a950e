// Baking a layer with two children, 60 frames at a 512 x 512 pixelized
// size, beside what it cannot avoid: rendering the same 60 frames and copying
// each into an image of its own, kept like the bake's frames.
//
// Target: BakeLayer <= 1.3 x RenderAndCopyFrames (same thread count, same run)

// oneTBB's headers (through the fixtures) come before Qt's.
#include "bench/support/EffectBenchFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"

namespace {

constexpr int kFrames = 60;
constexpr int kDocumentSide = 1024;
constexpr int kPixelSide = 512;

DocumentLayer* rectLayer(const char* name, int x0, int y0, int x1, int y1, uint8_t shade) {
  IntImage image(kDocumentSide, kDocumentSide, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  const uint8_t pixel[4] = {shade, 80, 200, 255};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) image.setPixel(x, y, pixel);
  return new DocumentLayer(new FrameImageDataBitmap(&image), GrowString(name));
}

// A parent with two children moving over 60 frames.
struct BakeScene {
  AppDocument doc{kDocumentSide, kDocumentSide};
  DocumentLayer* parent = nullptr;
  BakeScene() {
    doc.pixelWidth = kPixelSide;
    doc.pixelHeight = kPixelSide;
    parent = rectLayer("parent", 100, 100, 700, 600, 40);
    doc.addLayer(parent, GrowString("0"));
    doc.addLayer(rectLayer("a", 300, 200, 900, 900, 120), GrowString("0 0"));
    doc.addLayer(rectLayer("b", 0, 500, 500, 1000, 220), GrowString("0 1"));
    doc.setFrameCount(kFrames, false);
    DocumentLayer* a = parent->children[0];
    a->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, kFrames - 1, true);
    a->frames[kFrames - 1].transform.offsetX = 120.0f;
    a->frames[kFrames - 1].transform.rotation = 30.0f;
  }
};

void BakeLayer(benchmark::State& state) {
  BakeScene scene;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    DocumentLayer* layer = scene.doc.master.children[0];
    threads.run([&] { benchmark::DoNotOptimize(scene.doc.bakeLayer(layer, false, true)); });
    state.PauseTiming();
    scene.doc.history.undo();
    state.ResumeTiming();
  }
}

void RenderAndCopyFrames(benchmark::State& state) {
  BakeScene scene;
  qbbench::BenchThreads threads(state);
  DocumentLayersManager::DocumentParameters parameters;
  parameters.width = scene.doc.width;
  parameters.height = scene.doc.height;
  parameters.pixelWidth = kPixelSide;
  parameters.pixelHeight = kPixelSide;
  IntImage image(kPixelSide, kPixelSide, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (auto _ : state) {
    // Kept to the end like the bake's frames: what the bake must make.
    std::vector<std::unique_ptr<IntImage>> copies;
    threads.run([&] {
      for (int f = 0; f < kFrames; ++f) {
        DocumentLayer::FrameParameters frame;
        frame.frame = f;
        frame.time = static_cast<float>(f) / scene.doc.framesPerSecond;
        scene.doc.renderImage(&image, true, false, parameters, frame, scene.parent);
        copies.emplace_back(new IntImage(image));
        benchmark::DoNotOptimize(copies.back()->data);
      }
    });
  }
}

void threadCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BakeLayer)->Apply(threadCounts);
BENCHMARK(RenderAndCopyFrames)->Apply(threadCounts);
