#pragma once
// The timing loop shared by the effect benchmarks: the effect applied to a
// fresh copy of a fixture per iteration (the copy is not timed), inside the
// benchmark's task arena, with the time per image pixel as a counter.

#include <benchmark/benchmark.h>

#include "bench/support/EffectBenchFixtures.h"
#include "effects/ImageEffect.h"

namespace qbbench {

// apply(image) on a fresh copy of the fixture per iteration, timed inside the
// benchmark's task arena.
template <typename Apply>
void runOnCopies(benchmark::State& state, const IntImage& fixture, Apply&& apply) {
  IntImage image;
  BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    image = fixture;
    state.ResumeTiming();
    threads.run([&] { apply(image); });
    benchmark::DoNotOptimize(image.data);
  }
  state.counters["per_pixel"] = benchmark::Counter(
      double(fixture.width) * double(fixture.height),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

inline void applyToCopies(benchmark::State& state, ImageEffect& effect, const IntImage& fixture) {
  EffectApplyParameters params;
  runOnCopies(state, fixture, [&](IntImage& image) { effect.applyEffectInternal(&image, &params); });
}

}  // namespace qbbench
