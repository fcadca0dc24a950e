// The palette-reduction effects on the 2048 x 2048 photo-like fixture, beside
// a reference pass P measured in the same run: one thread counting every
// visible pixel into the 512-cell colour histogram. Targets (1 thread; on 2
// threads at most 0.6 x the 1-thread time unless noted):
//   nearest-colour mapping, 16 colours          <= 3 P
//   nearest-colour mapping, 64 colours          <= 10 P
//   Auto Palette defaults                       <= 15 P (2 threads: <= 10 P)
//   Auto Palette, 16 colours                    <= 25 P
//   Auto Limit Colors defaults                  <= 15 P
//   one majority pass over the 16-colour result <= 8 P
//   Auto Gradation defaults                     <= 4 P
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bench/support/EffectBenchFixtures.h"
#include "effects/ImageEffectAutoColor2.h"
#include "effects/ImageEffectAutoColorLegacy.h"
#include "effects/ImageEffectAutoGradation.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/MajorityFilter.h"

namespace {

void BM_PaletteReferenceHistogramPass(benchmark::State& state) {
  const IntImage& photo = qbbench::photoLike();
  const size_t pixels = size_t(photo.width) * size_t(photo.height);
  for (auto _ : state) {
    int32_t counts[512];
    std::memset(counts, 0, sizeof counts);
    const uint8_t* p = photo.data;
    for (size_t i = 0; i < pixels; ++i, p += 4)
      if (p[3] != 0) ++counts[(p[0] >> 5) * 64 + (p[1] >> 5) * 8 + (p[2] >> 5)];
    benchmark::DoNotOptimize(counts);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PaletteReferenceHistogramPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs `effect` on a fresh copy of the fixture each iteration; the copy is
// not timed.
void runEffect(benchmark::State& state, ImageEffect& effect, const IntImage& source) {
  IntImage image;
  qbbench::BenchThreads threads(state);
  const EffectApplyParameters params;
  for (auto _ : state) {
    state.PauseTiming();
    image = source;
    state.ResumeTiming();
    threads.run([&] { effect.applyEffectInternal(&image, &params); });
    benchmark::DoNotOptimize(image.data);
  }
}

// Evenly spread colours on the 0..255 scale.
GrowArray<LxRGBColor> spreadPalette(int n) {
  GrowArray<LxRGBColor> palette;
  for (int i = 0; i < n; ++i)
    palette.append(LxRGBColor(float((i * 97) % 256), float((i * 57 + 31) % 256),
                              float((i * 193 + 77) % 256)));
  return palette;
}

void BM_PaletteNearestColourMapping16(benchmark::State& state) {
  ImageEffectRestrictPaletteLegacy effect(true);
  effect.mainColors = spreadPalette(16);
  runEffect(state, effect, qbbench::photoLike());
}
BENCHMARK(BM_PaletteNearestColourMapping16)->Apply(qbbench::threadArguments);

void BM_PaletteNearestColourMapping64(benchmark::State& state) {
  ImageEffectRestrictPaletteLegacy effect(true);
  effect.mainColors = spreadPalette(64);
  runEffect(state, effect, qbbench::photoLike());
}
BENCHMARK(BM_PaletteNearestColourMapping64)->Apply(qbbench::threadArguments);

void BM_PaletteAutoPaletteDefaults(benchmark::State& state) {
  ImageEffectAutoColor2 effect(true);
  runEffect(state, effect, qbbench::photoLike());
}
BENCHMARK(BM_PaletteAutoPaletteDefaults)->Apply(qbbench::threadArguments);

void BM_PaletteAutoPalette16(benchmark::State& state) {
  ImageEffectAutoColor2 effect(true);
  effect.keyframes[0].params[0].setIntVal(16);
  runEffect(state, effect, qbbench::photoLike());
}
BENCHMARK(BM_PaletteAutoPalette16)->Apply(qbbench::threadArguments);

void BM_PaletteAutoLimitColorsDefaults(benchmark::State& state) {
  ImageEffectAutoColorLegacy effect(true);
  runEffect(state, effect, qbbench::photoLike());
}
BENCHMARK(BM_PaletteAutoLimitColorsDefaults)->Apply(qbbench::threadArguments);

// One pass (strength 1) over the photo mapped to 16 colours.
void BM_PaletteMajorityPass16(benchmark::State& state) {
  static const IntImage mapped = [] {
    IntImage image = qbbench::photoLike();
    ImageEffectRestrictPaletteLegacy effect(true);
    effect.mainColors = spreadPalette(16);
    const EffectApplyParameters params;
    effect.applyEffectInternal(&image, &params);
    return image;
  }();
  IntImage image;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    image = mapped;
    state.ResumeTiming();
    threads.run([&] { qb::smoothImageByMajority(&image, 1.0f); });
    benchmark::DoNotOptimize(image.data);
  }
}
BENCHMARK(BM_PaletteMajorityPass16)->Apply(qbbench::threadArguments);

void BM_PaletteAutoGradationDefaults(benchmark::State& state) {
  ImageEffectAutoGradation effect(true);
  runEffect(state, effect, qbbench::photoLike());
}
BENCHMARK(BM_PaletteAutoGradationDefaults)->Apply(qbbench::threadArguments);

}  // namespace
