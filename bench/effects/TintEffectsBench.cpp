// Noise, Colorize and Gradient on the 2048 x 2048 sprite-like fixture with
// their default settings, at 1, 2 and all threads. Targets: Noise <= 3 ns per
// pixel on one thread. Colorize and Gradient are bounded by blendPixelRGBA8,
// so BM_TintReferenceBlend times a bare loop of it in mode 0 over the same
// pixels as reference B: Colorize <= 1.25 B, Gradient <= 1.5 B, Gradient with
// bias 0.5 <= 1.6 B. Two threads take at most 0.6 x the one-thread time.
#include <benchmark/benchmark.h>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/EffectBenchRun.h"
#include "effects/ImageEffectColorize.h"
#include "effects/ImageEffectGradient.h"
#include "effects/ImageEffectNoise.h"
#include "platform/ParallelFor.h"
#include "std_core/BlendModes.h"

namespace {

// Every pixel of the fixture blended in mode 0 with one colour at the pixel's
// own opacity (alpha / 255, so transparent pixels take the blend's early
// out, as under the effects), rows in parallel as the effects run them.
void BM_TintReferenceBlend(benchmark::State& state) {
  const IntImage& fixture = qbbench::spriteLike();
  IntImage image;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    image = fixture;
    state.ResumeTiming();
    threads.run([&] {
      const int width = image.width;
      uint8_t* const base = image.data;
      qb::parallelForRows(image.height, [&](int y) {
        uint8_t* p = base + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, p += 4)
          blendPixelRGBA8(p, DoubleColor(0.57, 0.19, 0.87, p[3] * (1.0 / 255.0)), 0);
      });
    });
    benchmark::DoNotOptimize(image.data);
  }
  state.counters["per_pixel"] = benchmark::Counter(
      double(fixture.width) * double(fixture.height),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NoiseSprite(benchmark::State& state) {
  ImageEffectNoise effect(true);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
}

void BM_ColorizeSprite(benchmark::State& state) {
  ImageEffectColorize effect(true);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
}

void BM_GradientSprite(benchmark::State& state) {
  ImageEffectGradient effect(true);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
}

void BM_GradientBiasHalfSprite(benchmark::State& state) {
  ImageEffectGradient effect(true);
  effect.getParamPointerAtFrame("bias", 0)->setDoubleVal(0.5);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
}

BENCHMARK(BM_TintReferenceBlend)->Apply(qbbench::threadArguments);
BENCHMARK(BM_NoiseSprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_ColorizeSprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_GradientSprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_GradientBiasHalfSprite)->Apply(qbbench::threadArguments);

}  // namespace
