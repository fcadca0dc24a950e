// Reading an effect's parameters, as one application does before its pixel
// loops: every parameter of a six-parameter effect (one an 8-colour list) at a
// frame between two keyframes, so every interpolated value is computed.
// Target: at most 12 us, 0.1 % of a 3 ns/pixel pass over 2048 x 2048.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/EffectBenchFixtures.h"
#include "effects/ImageEffect.h"

namespace {

class SixParameterEffect : public ImageEffect {
 public:
  SixParameterEffect() : ImageEffect(true) {
    std::vector<DoubleColor> colors;
    for (int i = 0; i < 8; ++i) colors.emplace_back(i / 8.0, 1.0 - i / 8.0, 0.5, 1.0);
    addColorListParam("colors", "Colors", colors, true, 2, 64, 6);
    addIntParam("radius", "Radius", IntValData{4, true, true, 0, 64}, 2);
    addDoubleParam("amount", "Amount", DoubleValData{0.5, true, true, 0.0, 1.0}, 2);
    addColorParam("color", "Color", DoubleColor(1.0, 0.5, 0.25, 1.0));
    addChoiceParam("style", "Style", {"Soft", "Hard", "Pixel"}, 1);
    addPoint2DParam("direction", "Direction", 0.70710677f, -0.70710677f, 5);
  }
  const char* getName() const override { return "Six"; }
  int getTypeId() const override { return 0; }
  void applyEffectInternal(IntImage*, const EffectApplyParameters*) override {}
  ImageEffect* createNew() const override { return new SixParameterEffect(); }
};

void BM_ReadSixParametersBetweenKeyframes(benchmark::State& state) {
  SixParameterEffect effect;
  effect.setKeyframe(10, true, {});
  std::vector<LxParameter*> later = effect.getParamPointersByIndex(1);
  later[1]->setIntVal(20);
  const int count = effect.parameterCount();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      LxParameter value = effect.getParamAtFrame(i, 5);
      benchmark::DoNotOptimize(value);
    }
  }
}
BENCHMARK(BM_ReadSixParametersBetweenKeyframes)->Unit(benchmark::kMicrosecond);

// Copying a fixture into the working image: the set-up an effect benchmark
// pays per iteration when its effect works in place.
void BM_EffectFixturesCopy(benchmark::State& state) {
  const IntImage& sprite = qbbench::spriteLike();
  const IntImage& photo = qbbench::photoLike();
  IntImage target;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    threads.run([&] { target = state.iterations() % 2 ? sprite : photo; });
    benchmark::DoNotOptimize(target.data);
  }
}
BENCHMARK(BM_EffectFixturesCopy)->Apply(qbbench::threadArguments);

}  // namespace
