// The colour-replacing and alpha effects on the 2048 x 2048 fixtures with
// their default settings, at 1, 2 and all threads. Targets (one thread, per
// pixel): Color Key, Remap Colors, Remap Color, Restrict Color Palette and
// Remap Palette "Luminance Order" on the sprite-like image <= 3 ns; Disable
// Partial Alpha <= 1.5 ns; Remap Palette "Luminance Order" on an image of
// 100,000 distinct colours <= 20 ns. Two threads take at most 0.6 x the
// one-thread time.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/EffectBenchRun.h"
#include "effects/ImageEffectAlphaFullOrNone.h"
#include "effects/ImageEffectColorKey.h"
#include "effects/ImageEffectRemapColorMulti.h"
#include "effects/ImageEffectRemapColorSingleLegacy.h"
#include "effects/ImageEffectRemapPalette.h"
#include "effects/ImageEffectRestrictPaletteToleranceLegacy.h"

namespace {

// 100,000 distinct opaque colours (index x an odd constant is one-to-one on
// 24 bits), drawn at random over the image.
const IntImage& manyColours() {
  static const IntImage image = [] {
    IntImage img(qbbench::kEffectImageSize, qbbench::kEffectImageSize, IntImage::INT_IMG_RGBA,
                 IntImage::INT_IMG_8);
    std::mt19937 rng(13);
    const size_t pixels = size_t(img.width) * size_t(img.height);
    for (size_t i = 0; i < pixels; ++i) {
      const uint32_t c = ((rng() % 100000u) * 2654435761u) & 0xFFFFFFu;
      img.data[4 * i] = uint8_t(c);
      img.data[4 * i + 1] = uint8_t(c >> 8);
      img.data[4 * i + 2] = uint8_t(c >> 16);
      img.data[4 * i + 3] = 255;
    }
    return img;
  }();
  return image;
}

template <typename Effect>
void runEffect(benchmark::State& state, const IntImage& fixture) {
  Effect effect(true);
  qbbench::applyToCopies(state, effect, fixture);
}

void BM_ColorKeySprite(benchmark::State& s) { runEffect<ImageEffectColorKey>(s, qbbench::spriteLike()); }
void BM_RemapColorsSprite(benchmark::State& s) {
  runEffect<ImageEffectRemapColorMulti>(s, qbbench::spriteLike());
}
void BM_RemapColorSprite(benchmark::State& s) {
  runEffect<ImageEffectRemapColorSingleLegacy>(s, qbbench::spriteLike());
}
void BM_RestrictColorPaletteSprite(benchmark::State& s) {
  runEffect<ImageEffectRestrictPaletteToleranceLegacy>(s, qbbench::spriteLike());
}
void BM_RemapPaletteLuminanceOrderSprite(benchmark::State& s) {
  runEffect<ImageEffectRemapPalette>(s, qbbench::spriteLike());
}
void BM_RemapPaletteLuminanceOrderManyColours(benchmark::State& s) {
  runEffect<ImageEffectRemapPalette>(s, manyColours());
}
void BM_DisablePartialAlphaSprite(benchmark::State& s) {
  runEffect<ImageEffectAlphaFullOrNone>(s, qbbench::spriteLike());
}

BENCHMARK(BM_ColorKeySprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_RemapColorsSprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_RemapColorSprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_RestrictColorPaletteSprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_RemapPaletteLuminanceOrderSprite)->Apply(qbbench::threadArguments);
BENCHMARK(BM_RemapPaletteLuminanceOrderManyColours)->Apply(qbbench::threadArguments);
BENCHMARK(BM_DisablePartialAlphaSprite)->Apply(qbbench::threadArguments);

}  // namespace
