// Glow, Drop Shadow and Ground Shadow on the 2048 x 2048 sprite-like fixture,
// beside one distance field of the same image (threshold 1), reference D.
// Targets: Glow defaults <= 1.3 D on one thread, radius 40 within 1.2 x of
// radius 5; Drop Shadow defaults <= 2.3 D, radius 16 within 1.2 x of radius
// 1; Ground Shadow defaults <= 5 ns per pixel, soft radius 4 <= the Glow
// figure + 5 ns per pixel.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/EffectBenchFixtures.h"
#include "effects/ImageEffectGlow.h"
#include "effects/ImageEffectGroundShadow.h"
#include "effects/ImageEffectShadow.h"

namespace {

void BM_SilhouetteDistanceField(benchmark::State& state) {
  const IntImage& sprite = qbbench::spriteLike();
  std::vector<float> field;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] { sprite.calculateDistanceField(field, false, 1); });
    benchmark::DoNotOptimize(field.data());
  }
}
BENCHMARK(BM_SilhouetteDistanceField)->Apply(qbbench::threadArguments);

// The effect applied to a fresh copy of the fixture each iteration; the copy
// is not timed.
void runEffect(benchmark::State& state, ImageEffect& effect) {
  const IntImage& sprite = qbbench::spriteLike();
  EffectApplyParameters rec;
  IntImage img;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    img = sprite;
    state.ResumeTiming();
    threads.run([&] { effect.applyEffectInternal(&img, &rec); });
    benchmark::DoNotOptimize(img.data);
  }
  state.counters["ns/px"] = benchmark::Counter(
      double(state.iterations()) * double(sprite.width) * double(sprite.height),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SilhouetteGlowDefaults(benchmark::State& state) {
  ImageEffectGlow glow(true);
  runEffect(state, glow);
}
BENCHMARK(BM_SilhouetteGlowDefaults)->Apply(qbbench::threadArguments);

void BM_SilhouetteGlowR40(benchmark::State& state) {
  ImageEffectGlow glow(true);
  glow.setRadiusAtFrame(40, -1);
  runEffect(state, glow);
}
BENCHMARK(BM_SilhouetteGlowR40)->Apply(qbbench::threadArguments);

void BM_SilhouetteDropShadowDefaults(benchmark::State& state) {
  ImageEffectShadow shadow(true);
  runEffect(state, shadow);
}
BENCHMARK(BM_SilhouetteDropShadowDefaults)->Apply(qbbench::threadArguments);

void BM_SilhouetteDropShadowR16(benchmark::State& state) {
  ImageEffectShadow shadow(true);
  shadow.getParamPointerAtFrame("radius", 0)->setIntVal(16);
  runEffect(state, shadow);
}
BENCHMARK(BM_SilhouetteDropShadowR16)->Apply(qbbench::threadArguments);

void BM_SilhouetteGroundShadowDefaults(benchmark::State& state) {
  ImageEffectGroundShadow ground(true);
  runEffect(state, ground);
}
BENCHMARK(BM_SilhouetteGroundShadowDefaults)->Apply(qbbench::threadArguments);

void BM_SilhouetteGroundShadowSoft4(benchmark::State& state) {
  ImageEffectGroundShadow ground(true);
  ground.getParamPointerAtFrame("softradius", 0)->setIntVal(4);
  runEffect(state, ground);
}
BENCHMARK(BM_SilhouetteGroundShadowSoft4)->Apply(qbbench::threadArguments);

}  // namespace
