// The Outline effect, "Smooth", on the sprite-like 2048 x 2048 fixture with
// n = 1 and 3 colours. Targets: at most n x 3 ns per pixel on one thread;
// two threads at most 0.6 x the one-thread time.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/EffectBenchRun.h"
#include "effects/ImageEffectOutline.h"

namespace {

void BM_OutlineSmooth(benchmark::State& state) {
  const int colours = static_cast<int>(state.range(1));
  ImageEffectOutline effect(true);
  std::vector<DoubleColor> list;
  for (int i = 0; i < colours; ++i) list.emplace_back(0.2 * i, 0.1, 0.5, 1.0);
  effect.getParamPointerAtFrame("colors", 0)->setColorListValColors(list);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
}
BENCHMARK(BM_OutlineSmooth)
    ->ArgsProduct({{1, 2, 0}, {1, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
