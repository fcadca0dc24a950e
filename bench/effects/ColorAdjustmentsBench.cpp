// The colour adjustments and the Color Adjustments effect on the 2048 x 2048
// fixtures (sprite-like and photo-like, and 16-bit copies of them), on 1, 2
// and all threads. Targets on one thread: exposure, contrast and saturation
// under 3 ns per pixel at both depths; hue shift under 3 ns per pixel on the
// sprite-like image and under 10 ns on the photo-like one. Two threads at most
// 0.6 x the one-thread time. The whole effect is reported.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/EffectBenchRun.h"
#include "effects/ImageEffectColorAdjustments.h"
#include "effects/IntImageModContrast.h"
#include "effects/IntImageModExposure.h"
#include "effects/IntImageModHueShift.h"
#include "effects/IntImageModSaturation.h"

namespace {

const IntImage& sixteenBitCopy(const IntImage& fixture) {
  static IntImage copies[2];
  IntImage& copy = copies[&fixture == &qbbench::spriteLike() ? 0 : 1];
  if (!copy.data) {
    copy = IntImage(1, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_16);
    copy.copyFrom(fixture, false, false);
  }
  return copy;
}

// Arguments: threads, fixture (0 sprite-like, 1 photo-like), depth (8 or 16).
const IntImage& fixtureOf(const benchmark::State& state) {
  const IntImage& eight = state.range(1) == 0 ? qbbench::spriteLike() : qbbench::photoLike();
  return state.range(2) == 8 ? eight : sixteenBitCopy(eight);
}

void applyModToCopies(benchmark::State& state, IntImageMod& mod) {
  qbbench::runOnCopies(state, fixtureOf(state), [&](IntImage& image) { mod.apply(&image, nullptr); });
}

void BM_ColorAdjustHueShift(benchmark::State& state) {
  IntImageModHueShift mod(30.0);
  applyModToCopies(state, mod);
}
void BM_ColorAdjustSaturation(benchmark::State& state) {
  IntImageModSaturation mod(70.0);
  applyModToCopies(state, mod);
}
void BM_ColorAdjustExposureBrighter(benchmark::State& state) {
  IntImageModExposure mod(70.0);
  applyModToCopies(state, mod);
}
// Darkening adds its saturation pass.
void BM_ColorAdjustExposureDarker(benchmark::State& state) {
  IntImageModExposure mod(30.0);
  applyModToCopies(state, mod);
}
void BM_ColorAdjustContrast(benchmark::State& state) {
  IntImageModContrast mod(70.0, 35.0);
  applyModToCopies(state, mod);
}

void BM_ColorAdjustEffect(benchmark::State& state) {
  ImageEffectColorAdjustments effect(true);
  effect.getParamPointerAtFrame("hueshift", 0)->setDoubleVal(30.0);
  effect.getParamPointerAtFrame("saturation", 0)->setDoubleVal(70.0);
  effect.getParamPointerAtFrame("exposure", 0)->setDoubleVal(30.0);
  effect.getParamPointerAtFrame("contrast", 0)->setDoubleVal(70.0);
  qbbench::applyToCopies(state, effect, fixtureOf(state));
}

void arguments(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{1, 2, 0}, {0, 1}, {8, 16}})
      ->ArgNames({"threads", "photo", "bits"})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

BENCHMARK(BM_ColorAdjustHueShift)->Apply(arguments);
BENCHMARK(BM_ColorAdjustSaturation)->Apply(arguments);
BENCHMARK(BM_ColorAdjustExposureBrighter)->Apply(arguments);
BENCHMARK(BM_ColorAdjustExposureDarker)->Apply(arguments);
BENCHMARK(BM_ColorAdjustContrast)->Apply(arguments);
BENCHMARK(BM_ColorAdjustEffect)->Apply(arguments);

}  // namespace
