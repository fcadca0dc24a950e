#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "std_core/BlendModes.h"
#include "std_core/IntImage.h"

namespace {

IntImage patternRGBA8(int w, int h) {
  IntImage img(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  const size_t n = static_cast<size_t>(w) * h * 4;
  for (size_t i = 0; i < n; ++i) img.data[i] = static_cast<uint8_t>(i * 37 + (i >> 12));
  return img;
}

}  // namespace

// 8-bit RGBA into an existing 16-bit RGBA image of the same size (the steady
// state: no reallocation), 4096 x 4096.
static void BM_CopyFromRGBA8ToRGBA16_4096(benchmark::State& state) {
  const IntImage src = patternRGBA8(4096, 4096);
  IntImage dst(4096, 4096, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_16);
  for (auto _ : state) {
    dst.copyFrom(src, false, false);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(4096) * 4096 * (4 + 8));
}
BENCHMARK(BM_CopyFromRGBA8ToRGBA16_4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fill of a 4096 x 4096 RGBA image; argument: bit depth, colour channels only.
static void BM_Fill_4096(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const bool colorOnly = state.range(1) != 0;
  IntImage img(4096, 4096, IntImage::INT_IMG_RGBA, depth);
  for (auto _ : state) {
    img.fill(DoubleColor(0.25, 0.5, 0.75, 1.0), colorOnly);
    benchmark::DoNotOptimize(img.data);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(4096) * 4096 * 4 * (depth + 1));
}
BENCHMARK(BM_Fill_4096)
    ->ArgNames({"depth16", "colorOnly"})
    ->Args({IntImage::INT_IMG_8, 0})
    ->Args({IntImage::INT_IMG_8, 1})
    ->Args({IntImage::INT_IMG_16, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 1920 x 1080 image into a QImage of the right size; argument: 8-bit RGBA
// (caller's thread) or 16-bit RGBA (rows in parallel).
static void BM_CopyToQImage_1080p(benchmark::State& state) {
  IntImage img = patternRGBA8(1920, 1080);
  if (state.range(0) == IntImage::INT_IMG_16) {
    IntImage wide(1920, 1080, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_16);
    wide.copyFrom(img, false, false);
    img = wide;
  }
  QImage q(1920, 1080, QImage::Format_ARGB32);
  for (auto _ : state) {
    copyToQImage(q, img);
    benchmark::DoNotOptimize(q.constBits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(1920) * 1080);
}
BENCHMARK(BM_CopyToQImage_1080p)
    ->ArgName("depth16")
    ->Arg(IntImage::INT_IMG_8)
    ->Arg(IntImage::INT_IMG_16)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One blend per pixel over a row of varied, partly transparent pixels, one
// core; argument: the mode. Reported as time per pixel.
static void BM_BlendPixelRGBA8(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int count = 4096;
  std::vector<uint8_t> pixels(count * 4);
  for (int i = 0; i < count * 4; ++i) pixels[i] = static_cast<uint8_t>(i * 73 + 11);
  // Every mode does its full work on every call (the source alpha is never 0),
  // so blending the same pixels again costs the same.
  const DoubleColor color(0.57, 0.19, 0.87, 0.73);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) blendPixelRGBA8(pixels.data() + i * 4, color, mode);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["time/pixel"] = benchmark::Counter(
      static_cast<double>(state.iterations() * count),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlendPixelRGBA8)->ArgName("mode")->DenseRange(0, 11);
