// The canvas's display render, against the same document calls on images
// allocated once. Args: worker threads (through a task arena), side, onion.
//   BM_CanvasUpdateDisplay/<threads>/<side>/<onion>: updateDisplay of a
//     one-layer document of side x side (HD preview), with 2 onion frames on
//     each side (onion 1) or without; sRGB working space to the display.
//   BM_CanvasDisplayReference/...: renderFrame, the onion fade and draws, the
//     colour conversion and the QImage copy, on images made outside the loop.
//   Target: the canvas at most 1.15x (2048) and 1.1x (4096) its reference.
//   BM_CanvasReferenceCheck: updateDisplay's check of 10 unchanged vector
//     reference layers (no tweening; 200 curves of 16 nodes each);
//   BM_ShapeCompare: ten VectorShape::operator== calls against equal copies.
//   Target: the check at most 1.5x the comparisons (one thread).
// oneTBB before Qt: Qt defines emit as a macro.
#include "bench/support/EffectBenchFixtures.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/support/RenderDocumentFixtures.h"
#include "bench/WidgetBenchApplication.h"
#include "document/AppDocument.h"
#include "document/FrameImageDataVector.h"
#include "interface/canvas/CanvasRenderJob.h"
#include "interface/canvas/qtCanvasWindow.h"

namespace {

using qbbench::BenchThreads;

constexpr int kOnionFrames = 5;
constexpr int kCurrentFrame = 2;

// A document of one sprite layer over all of it, 5 frames, at frame 2.
std::unique_ptr<AppDocument> oneLayerDocument(int side) {
  auto doc = std::make_unique<AppDocument>(side, side);
  doc->pixelPreview = false;
  std::mt19937 rng(7);
  qbbench::render::LayerSpec spec;
  spec.w = side;
  spec.h = side;
  doc->addLayer(qbbench::render::makeLayer(spec, side, side, rng), GrowString("0"));
  doc->frameCount = kOnionFrames;
  doc->bringLayersToFrameCount();
  doc->setCurrentFrame(kCurrentFrame);
  return doc;
}

void BM_CanvasUpdateDisplay(benchmark::State& state) {
  qbbench::widgetBenchApplication();
  const int side = int(state.range(1));
  const bool onion = state.range(2) != 0;
  BenchThreads threads(state);
  DocumentList list;
  list.addDocument(oneLayerDocument(side).release());
  qtCanvasWindow canvas(nullptr, &list);
  canvas.showOnionSkin = onion;
  canvas.onionBeforeFrames = 2;
  canvas.onionAfterFrames = 2;
  threads.run([&] { canvas.updateDisplay(false, nullptr); });
  for (auto _ : state) threads.run([&] { canvas.updateDisplay(false, nullptr); });
  benchmark::DoNotOptimize(canvas.displayQImage->constBits());
}

void BM_CanvasDisplayReference(benchmark::State& state) {
  const int side = int(state.range(1));
  const bool onion = state.range(2) != 0;
  BenchThreads threads(state);
  std::unique_ptr<AppDocument> doc = oneLayerDocument(side);
  ColorProfileManager profile(3);
  IntImage display(side, side, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  IntImage scratch(side, side, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  QImage shown(side, side, QImage::Format_ARGB32);
  const float fps = doc->framesPerSecond;
  auto once = [&] {
    if (!onion) {
      doc->renderFrame(&display, false, {kCurrentFrame, kCurrentFrame / fps}, &doc->master);
    } else {
      display.fill(DoubleColor(0, 0, 0, 0), false);
      for (int f : {0, 1, 3, 4}) {
        doc->renderFrame(&scratch, false, {f, f / fps}, &doc->master);
        scratch.multiplyAlpha(0.2f);
        display.drawImage(scratch, 0, 0, 0);
      }
      doc->renderFrame(&scratch, false, {-1, kCurrentFrame / fps}, &doc->master);
      display.drawImage(scratch, 0, 0, 0);
    }
    convertImageToDisplay(display, profile);
    copyToQImage(shown, display);
  };
  threads.run(once);
  for (auto _ : state) threads.run(once);
  benchmark::DoNotOptimize(shown.constBits());
}

// 200 curves of 16 nodes at random positions.
VectorShape bigShape(std::mt19937& rng) {
  std::uniform_real_distribution<float> coord(0.0f, 256.0f);
  VectorShape shape;
  shape.curves.resize(200);
  for (VectorCurve& curve : shape.curves) {
    curve.nodes.resize(16);
    for (VectorNode& node : curve.nodes) {
      node.pos = {coord(rng), coord(rng)};
      node.inHandle = {coord(rng), coord(rng)};
      node.outHandle = {coord(rng), coord(rng)};
    }
    curve.isClosed = true;
  }
  return shape;
}

struct ReferenceRig {
  std::unique_ptr<AppDocument> doc;
  std::vector<DocumentLayer*> refs;
  std::vector<VectorShape> copies;
  explicit ReferenceRig(int count) : doc(std::make_unique<AppDocument>(256, 256)) {
    std::mt19937 rng(11);
    for (int i = 0; i < count; ++i) {
      const VectorShape shape = bigShape(rng);
      auto* layer = new DocumentLayer(new FrameImageDataVector(shape), GrowString("ref"));
      layer->tweening = false;
      layer->reference = true;
      doc->addLayer(layer, GrowString("0"));
      refs.push_back(layer);
      copies.push_back(shape);
    }
  }
};

// The check alone, as updateDisplay runs it on unchanged reference layers.
void BM_CanvasReferenceCheck(benchmark::State& state) {
  ReferenceRig rig(10);
  std::vector<CanvasRenderJob> jobs;
  for (DocumentLayer* layer : rig.refs) jobs.push_back(CanvasRenderJob::capture(layer));
  tbb::task_arena arena(1);
  for (auto _ : state) {
    arena.execute([&] {
      bool same = true;
      for (size_t i = 0; i < jobs.size() && same; ++i) same = jobs[i].matches(rig.refs[i]);
      benchmark::DoNotOptimize(same);
    });
  }
}

void BM_ShapeCompare(benchmark::State& state) {
  ReferenceRig rig(10);
  tbb::task_arena arena(1);
  for (auto _ : state) {
    arena.execute([&] {
      bool same = true;
      for (size_t i = 0; i < rig.refs.size() && same; ++i) {
        const auto* image = static_cast<const FrameImageDataVector*>(rig.refs[i]->frames[0].image);
        same = image->shape == rig.copies[i];
      }
      benchmark::DoNotOptimize(same);
    });
  }
}

void displayArguments(benchmark::internal::Benchmark* b) {
  for (int side : {2048, 4096})
    for (int onion : {0, 1})
      for (int threads : {1, 2}) b->Args({threads, side, onion});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_CanvasUpdateDisplay)->Apply(displayArguments);
BENCHMARK(BM_CanvasDisplayReference)->Apply(displayArguments);
BENCHMARK(BM_CanvasReferenceCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeCompare)->Unit(benchmark::kMicrosecond);
