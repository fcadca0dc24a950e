// Undo steps of pixel edits and the animation snapshot, beside plain memory
// operations on the same amount of data in the same run.
//
// Targets (4096 x 4096 RGBA 8-bit frames, 64 MiB):
//   ImageStepUndo (undo then redo, each)  <= 4 x MemcpyFrame on 1 thread, <= 3 x on 2
//   ImageStepFinish/full and /50x50       <= 1.5 x MemcmpFrame
//   AnimationSnapshot (40 layers x 600 frames; construct, finish, undo)
//                                         <= 150 ns per frame record

#include "bench/support/EffectBenchFixtures.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "document/AppDocument.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTree.h"
#include "document/undo/UndoCommandAnimationChange.h"
#include "document/undo/UndoCommandDocumentLayerImage.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kFrameBytes = size_t(kSide) * kSide * 4;

// A document with one full 4096 x 4096 layer (opaque grey) and a compact one.
struct PixelDocument {
  AppDocument doc{kSide, kSide};
  DocumentLayer* layer = nullptr;
  FrameImageDataBitmap* frame = nullptr;
  PixelDocument() {
    IntImage grey(kSide, kSide, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    std::memset(grey.data, 128, kFrameBytes);
    layer = new DocumentLayer(new FrameImageDataBitmap(&grey), GrowString("paint"));
    doc.addLayer(new DocumentLayer(new FrameImageDataBitmap(&grey), GrowString("other")),
                 GrowString("0"));
    doc.addLayer(layer, GrowString("0"));
    doc.setCurrentLayer(layer);
    frame = dynamic_cast<FrameImageDataBitmap*>(layer->frameImageInForce(0));
  }
  // A diagonal stroke from corner to corner (it reaches all four edges, and
  // each row differs in one pixel only, so comparing finds no shortcut), or
  // a 50 x 50 square.
  void edit(bool full, uint8_t value) {
    IntImage& img = *frame->fullImage;
    if (full) {
      for (int y = 0; y < kSide; ++y) img.data[img.sampleOffset(y, y)] = value;
    } else {
      for (int y = 2000; y < 2050; ++y) std::memset(img.data + img.sampleOffset(2000, y), value, 200);
    }
  }
};

void MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> a(kFrameBytes, 1), b(kFrameBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kFrameBytes);
    benchmark::DoNotOptimize(b.data());
  }
}

void MemcmpFrame(benchmark::State& state) {
  std::vector<uint8_t> a(kFrameBytes, 1), b(kFrameBytes, 1);
  for (auto _ : state) benchmark::DoNotOptimize(std::memcmp(a.data(), b.data(), kFrameBytes));
}

void ImageStepUndo(benchmark::State& state) {
  PixelDocument p;
  auto* step = new UndoCommandDocumentLayerImage(p.layer, &p.doc);
  p.edit(true, 7);
  p.doc.history.addCommand(step);
  qbbench::BenchThreads threads(state);
  for (auto _ : state) threads.run([&] { step->undo(); });
}

void ImageStepFinish(benchmark::State& state) {
  const bool full = state.range(1) != 0;
  PixelDocument p;
  qbbench::BenchThreads threads(state);
  uint8_t value = 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto* step = new UndoCommandDocumentLayerImage(p.layer, &p.doc);
    p.edit(full, ++value);
    state.ResumeTiming();
    threads.run([&] { step->finish(); });
    state.PauseTiming();
    delete step;
    state.ResumeTiming();
  }
}

void AnimationSnapshot(benchmark::State& state) {
  constexpr int kLayers = 40, kFrames = 600;
  AppDocument doc(64, 64);
  for (int i = 0; i < kLayers; ++i) {
    auto* layer = new DocumentLayer(new FrameImageDataBitmap(nullptr), GrowString("l"));
    doc.addLayer(layer, GrowString("0"));
  }
  while (doc.master.children[0]->frames.count < kFrames)
    for (int i = 0; i < kLayers; ++i) doc.master.children[i]->insertFrame(-1);
  doc.updateFrameCountFromLayers();
  for (int i = 0; i < kLayers; ++i)
    for (int f = 10; f < kFrames; f += 10) doc.master.children[i]->frames[f].keyTransform = true;
  for (auto _ : state) {
    UndoCommandAnimationChange step(&doc);
    step.finish();
    step.undo();
    benchmark::DoNotOptimize(step.layers.data);
  }
  state.counters["per_record"] = benchmark::Counter(
      double(kLayers + 1) * kFrames,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcmpFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImageStepUndo)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImageStepFinish)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(AnimationSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
