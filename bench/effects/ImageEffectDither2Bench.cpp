// The Dither effect on the sprite-like 2048 x 2048 fixture, on 1, 2 and all
// threads, beside its reference B: a bare loop of blendPixelRGBA8 in
// "Opacity Mask" over the same pixels on one thread. Targets: defaults
// ("25%") at most 1.25 B and "Random" at most 1.5 B on one thread; two
// threads at most 0.6 x the one-thread time.
#include <benchmark/benchmark.h>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/EffectBenchRun.h"
#include "effects/ImageEffectDither2.h"
#include "std_core/BlendModes.h"

namespace {

void BM_DitherBlendReference(benchmark::State& state) {
  const IntImage& fixture = qbbench::spriteLike();
  IntImage image;
  const size_t count = size_t(fixture.width) * size_t(fixture.height);
  for (auto _ : state) {
    state.PauseTiming();
    image = fixture;
    state.ResumeTiming();
    uint8_t* p = image.data;
    for (size_t i = 0; i < count; ++i, p += 4)
      blendPixelRGBA8(p, DoubleColor(1.0, 1.0, 1.0, double(p[3]) / 255.0), 11);
    benchmark::DoNotOptimize(image.data);
  }
}
BENCHMARK(BM_DitherBlendReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DitherDefaults(benchmark::State& state) {
  ImageEffectDither2 effect(true);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
}
BENCHMARK(BM_DitherDefaults)->Apply(qbbench::threadArguments);

void BM_DitherRandom(benchmark::State& state) {
  ImageEffectDither2 effect(true);
  effect.getParamPointerAtFrame("style", 0)->setChoiceValIndex(ImageEffectDither2::kStyleRandom);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
}
BENCHMARK(BM_DitherRandom)->Apply(qbbench::threadArguments);

}  // namespace
