#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/EffectBenchFixtures.h"
#include "fileio/PaletteColors.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"

// The palette of a picture and the image element's base64 text.
// Targets: collectImageColors on a 2048 x 2048 image of 65,536 distinct
// colours at most 25 ns per pixel on 1 thread (2 threads reported); base64
// encode and decode of a 1024 x 1024 RGBA image at most 2 ns per input byte
// each, on 1 thread.

namespace {

// Every pixel one of 65,536 colours, scattered so that neighbours differ and
// the colours first appear all over the image, as in a photograph.
IntImage manyColors(int size) {
  IntImage image(size, size, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  uint32_t state = 12345;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      state = state * 1664525u + 1013904223u;
      const uint32_t i = state >> 16;  // 0 .. 65535
      const uint8_t rgba[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t((i * 7) >> 3), 255};
      image.setPixel(x, y, rgba);
    }
  return image;
}

void BM_CollectImageColors(benchmark::State& state) {
  static const IntImage image = manyColors(2048);
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    GrowArray<LxRGBColor> colors;
    threads.run([&] { collectImageColors(image, colors); });
    benchmark::DoNotOptimize(colors.data);
  }
  state.counters["per_pixel"] =
      benchmark::Counter(double(image.width) * double(image.height),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollectImageColors)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<uint8_t>& imageBytes() {
  static const IntImage image = qbbench::photoLikeImage(1024);
  static const std::vector<uint8_t> bytes(image.data, image.data + size_t(1024) * 1024 * 4);
  return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = imageBytes();
  for (auto _ : state) {
    std::string text = base64Encode(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["per_byte"] = benchmark::Counter(
      double(bytes.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Base64Decode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = imageBytes();
  const std::string text = base64Encode(bytes.data(), bytes.size());
  for (auto _ : state) {
    std::vector<uint8_t> out;
    base64Decode(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_byte"] = benchmark::Counter(
      double(text.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
