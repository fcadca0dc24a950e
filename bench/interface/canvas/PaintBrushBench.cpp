// The pixel brush on a 2048 x 2048 image, each case beside the plain
// step-by-step transcription (tests/support/PaintBrushReference.h) in the
// same run. Fills and segments run on the calling thread; the whole-image
// write of a huge dab runs rows in parallel and is compared with fill().
//
// Targets:
//   FloodFillTransparent/brush          <= 0.7 x FloodFillTransparent/reference
//   Dab32, Segment200r20, Segment50r300  <= 1.2 x the reference's run of each
//   HugeDab/1 and /2 threads            <= 1.2 x FillImage at the same thread count

// oneTBB's headers (through the fixtures) come before Qt's.
#include "bench/support/EffectBenchFixtures.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "interface/canvas/PaintBrushBasic.h"
#include "tests/support/PaintBrushReference.h"

namespace {

constexpr int kSize = 2048;

IntImage transparentImage() {
  IntImage img(kSize, kSize, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::memset(img.data, 0, size_t(kSize) * kSize * 4);
  return img;
}

PaintBrushBasic benchBrush(float radius) {
  PaintBrushBasic brush;
  brush.color[0] = 200;
  brush.color[1] = 40;
  brush.color[2] = 90;
  brush.color[3] = 255;
  brush.radius = radius;
  return brush;
}

qbtest::ReferenceBrush referenceBrush(float radius) {
  qbtest::ReferenceBrush brush;
  brush.color[0] = 200;
  brush.color[1] = 40;
  brush.color[2] = 90;
  brush.color[3] = 255;
  brush.radius = radius;
  return brush;
}

// Argument 0: the brush; 1: the transcription.
void BM_FloodFillTransparent(benchmark::State& state) {
  IntImage img = transparentImage();
  PaintBrushBasic brush = benchBrush(1);
  const qbtest::ReferenceBrush reference = referenceBrush(1);
  for (auto _ : state) {
    state.PauseTiming();
    std::memset(img.data, 0, size_t(kSize) * kSize * 4);
    state.ResumeTiming();
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(brush.fillColorRGBA8(&img, nullptr, 1000.5f, 1000.5f));
    } else {
      qbtest::referenceFloodFill(reference, &img, nullptr, 1000.5f, 1000.5f);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}
BENCHMARK(BM_FloodFillTransparent)
    ->ArgName("reference")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A stroke of `points` painted again and again into the same image;
// arguments: radius, 0 the brush or 1 the transcription.
void runStroke(benchmark::State& state, const std::vector<qbtest::ReferencePoint>& points) {
  const float radius = static_cast<float>(state.range(0));
  IntImage img = transparentImage();
  PaintBrushBasic brush = benchBrush(radius);
  const qbtest::ReferenceBrush reference = referenceBrush(radius);
  GrowArray<FloatPoint> list;
  for (const auto& p : points) list.add({p.x, p.y});
  for (auto _ : state) {
    if (state.range(1) == 0) {
      benchmark::DoNotOptimize(brush.fillConvexRasterPixelsRGBA8(&img, &list, nullptr));
    } else {
      qbtest::referenceSegments(reference, &img, points, nullptr);
    }
    benchmark::ClobberMemory();
  }
}

void BM_Dab(benchmark::State& state) { runStroke(state, {{1000.3f, 1010.7f}}); }
BENCHMARK(BM_Dab)->ArgNames({"radius", "reference"})->Args({32, 0})->Args({32, 1})->Unit(
    benchmark::kMicrosecond);

// 200 pixels long at radius 20, diagonal; 50 pixels at radius 300.
void BM_Segment200(benchmark::State& state) {
  runStroke(state, {{900.0f, 900.0f}, {1041.4f, 1041.4f}});
}
BENCHMARK(BM_Segment200)
    ->ArgNames({"radius", "reference"})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_Segment50(benchmark::State& state) {
  runStroke(state, {{1000.0f, 1000.0f}, {1050.0f, 1000.0f}});
}
BENCHMARK(BM_Segment50)
    ->ArgNames({"radius", "reference"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMicrosecond);

// A radius-10^6 dab on the image, and fill() of the same image; argument:
// threads.
void BM_HugeDab(benchmark::State& state) {
  qbbench::BenchThreads threads(state);
  IntImage img = transparentImage();
  PaintBrushBasic brush = benchBrush(1e6f);
  GrowArray<FloatPoint> dab;
  dab.add({1024.0f, 1024.0f});
  for (auto _ : state) {
    threads.run([&] { benchmark::DoNotOptimize(brush.fillConvexRasterPixelsRGBA8(&img, &dab, nullptr)); });
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HugeDab)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillImage(benchmark::State& state) {
  qbbench::BenchThreads threads(state);
  IntImage img = transparentImage();
  for (auto _ : state) {
    threads.run([&] { img.fill(DoubleColor(200 / 255.0, 40 / 255.0, 90 / 255.0, 1.0), false); });
    benchmark::DoNotOptimize(img.data);
  }
}
BENCHMARK(BM_FillImage)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
