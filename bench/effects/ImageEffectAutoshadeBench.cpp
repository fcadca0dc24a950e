// The Auto Shade effect on 2048 x 2048 8-bit RGBA images. Targets:
//   "Rounded" with the defaults on an opaque centred disc of radius 200
//   (201 depth levels) at most 20 ns per image pixel on one thread;
//   "Directional" with the defaults on the sprite-like fixture at most 6 ns
//   per pixel on one thread, two threads at most 0.6 x the one-thread time.
#include <benchmark/benchmark.h>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/EffectBenchRun.h"
#include "effects/ImageEffectAutoshade.h"

namespace {

// Opaque grey disc of radius 200 in the middle of a transparent image.
const IntImage& discImage() {
  static const IntImage image = [] {
    const int size = qbbench::kEffectImageSize;
    IntImage img(size, size, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    const int c = size / 2;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        uint8_t* p = img.data + img.sampleOffset(x, y);
        const bool in = (x - c) * (x - c) + (y - c) * (y - c) <= 200 * 200;
        p[0] = p[1] = p[2] = 160;
        p[3] = in ? 255 : 0;
      }
    return img;
  }();
  return image;
}

void runShade(benchmark::State& state, const IntImage& fixture, int style) {
  ImageEffectAutoshade effect(true);
  effect.getParamPointerAtFrame("style", 0)->setChoiceValIndex(style);
  qbbench::applyToCopies(state, effect, fixture);
}

void BM_AutoshadeRoundedDisc(benchmark::State& state) {
  runShade(state, discImage(), ImageEffectAutoshade::ROUNDED);
}
BENCHMARK(BM_AutoshadeRoundedDisc)->Apply(qbbench::threadArguments);

void BM_AutoshadeDirectional(benchmark::State& state) {
  runShade(state, qbbench::spriteLike(), ImageEffectAutoshade::DIRECTIONAL);
}
BENCHMARK(BM_AutoshadeDirectional)->Apply(qbbench::threadArguments);

}  // namespace
