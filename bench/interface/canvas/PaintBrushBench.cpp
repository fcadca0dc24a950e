// The pixel brush on a 2048 x 2048 image, each case beside the plain
// step-by-step transcription (tests/support/PaintBrushReference.h) in the
// same run. Fills and segments run on the calling thread; the whole-image
// write of a huge dab runs rows in parallel and is compared with fill().
//
// Targets:
//   FloodFillTransparent/brush          <= 0.7 x FloodFillTransparent/reference
//   Stroke (dab r 32; 200 px r 20; 50 px r 300)  <= 1.2 x the reference's run of each
//   HugeDab/1 and /2 threads            <= 1.2 x FillImage at the same thread count

// oneTBB's headers (through the fixtures) come before Qt's.
#include "bench/support/EffectBenchFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The brush or the transcription's, with the same colour.
template <typename Brush>
Brush benchBrush(float radius) {
  Brush brush;
  const float colour[4] = {200, 40, 90, 255};
  std::copy(colour, colour + 4, brush.color);
  brush.radius = radius;
  return brush;
}

// Argument 0: the brush; 1: the transcription.
void BM_FloodFillTransparent(benchmark::State& state) {
  IntImage img = transparentImage();
  PaintBrushBasic brush = benchBrush<PaintBrushBasic>(1);
  const auto reference = benchBrush<qbtest::ReferenceBrush>(1);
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

// A dab, or a diagonal or horizontal segment, painted again and again into
// the same image; arguments: length (0 a dab), radius, 0 the brush or 1 the
// transcription.
void BM_Stroke(benchmark::State& state) {
  const float length = static_cast<float>(state.range(0));
  const float radius = static_cast<float>(state.range(1));
  // Long thin strokes run diagonally, short wide ones across.
  const float dx = radius < 100 ? length * 0.70710678f : length;
  const float dy = radius < 100 ? length * 0.70710678f : 0.0f;
  std::vector<qbtest::ReferencePoint> points = {{900.3f, 1010.7f}};
  if (length > 0) points.push_back({900.3f + dx, 1010.7f + dy});
  IntImage img = transparentImage();
  PaintBrushBasic brush = benchBrush<PaintBrushBasic>(radius);
  const auto reference = benchBrush<qbtest::ReferenceBrush>(radius);
  GrowArray<FloatPoint> list;
  for (const auto& p : points) list.add({p.x, p.y});
  for (auto _ : state) {
    if (state.range(2) == 0) {
      benchmark::DoNotOptimize(brush.fillConvexRasterPixelsRGBA8(&img, &list, nullptr));
    } else {
      qbtest::referenceSegments(reference, &img, points, nullptr);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Stroke)
    ->ArgNames({"length", "radius", "reference"})
    ->Args({0, 32, 0})
    ->Args({0, 32, 1})
    ->Args({200, 20, 0})
    ->Args({200, 20, 1})
    ->Args({50, 300, 0})
    ->Args({50, 300, 1})
    ->Unit(benchmark::kMicrosecond);

// A radius-10^6 dab on the image, and fill() of the same image; argument:
// threads.
void BM_HugeDab(benchmark::State& state) {
  qbbench::BenchThreads threads(state);
  IntImage img = transparentImage();
  PaintBrushBasic brush = benchBrush<PaintBrushBasic>(1e6f);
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
