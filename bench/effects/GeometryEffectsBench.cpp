// The geometry effects on 2048 x 2048 8-bit RGBA images, 1 and 2 threads.
// Targets: Repeat of one 8 x 8 half-transparent sprite with the defaults
// within 2x of one full-image mode-0 drawImage of a half-transparent layer
// (BM_RepeatReferenceDrawImage); 9-Slice "Stretch" growing the sprite-like
// fixture's content box to the image's right and top edges, Mirror "Document
// Left" and "Content Left" (opacity 0.5) each under 3 ns per written pixel
// (per_written) on 1 thread; 2 threads at most 0.6x the 1-thread time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "bench/support/EffectBenchFixtures.h"
#include "bench/support/EffectBenchRun.h"
#include "effects/ImageEffect9Slice.h"
#include "effects/ImageEffectMirror.h"
#include "effects/ImageEffectRepeat.h"

namespace {

using qbbench::kEffectImageSize;

void perWritten(benchmark::State& state, double written) {
  state.counters["per_written"] = benchmark::Counter(
      written, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Transparent, with one 8 x 8 sprite of random colours at alpha 128 at (100, 60).
const IntImage& smallSpriteImage() {
  static const IntImage image = [] {
    IntImage img(kEffectImageSize, kEffectImageSize, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    std::fill(img.data, img.data + size_t(kEffectImageSize) * kEffectImageSize * 4, 0);
    std::mt19937 rng(5);
    for (int y = 60; y < 68; ++y)
      for (int x = 100; x < 108; ++x) {
        uint8_t* p = img.data + img.sampleOffset(x, y);
        p[0] = uint8_t(rng());
        p[1] = uint8_t(rng());
        p[2] = uint8_t(rng());
        p[3] = 128;
      }
    return img;
  }();
  return image;
}

void BM_RepeatSmallSprite(benchmark::State& state) {
  ImageEffectRepeat effect(true);
  qbbench::applyToCopies(state, effect, smallSpriteImage());
}
BENCHMARK(BM_RepeatSmallSprite)->Apply(qbbench::threadArguments);

void BM_RepeatReferenceDrawImage(benchmark::State& state) {
  IntImage layer = qbbench::photoLike();
  for (size_t i = 3; i < size_t(layer.width) * size_t(layer.height) * 4; i += 4) layer.data[i] = 128;
  IntImage image;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    image = qbbench::spriteLike();
    state.ResumeTiming();
    threads.run([&] { image.drawImage(layer, 0, 0, 0); });
    benchmark::DoNotOptimize(image.data);
  }
}
BENCHMARK(BM_RepeatReferenceDrawImage)->Apply(qbbench::threadArguments);

void BM_NineSliceStretch(benchmark::State& state) {
  const IntImage& fixture = qbbench::spriteLike();
  const IntImage::Bounds b = fixture.getContentBounds();
  ImageEffect9Slice effect(true);
  effect.getParamPointerAtFrame("expandmode", 0)->setChoiceValIndex(ImageEffect9Slice::kStretch);
  const int wE = fixture.width - b.x - b.width;  // to the right edge
  const int hE = b.y;                            // to the top edge
  effect.getParamPointerAtFrame("width", 0)->setIntVal(wE);
  effect.getParamPointerAtFrame("height", 0)->setIntVal(hE);
  qbbench::applyToCopies(state, effect, fixture);
  perWritten(state, double(b.width + wE) * double(b.height + hE));
}
BENCHMARK(BM_NineSliceStretch)->Apply(qbbench::threadArguments);

void BM_MirrorDocumentLeft(benchmark::State& state) {
  ImageEffectMirror effect(true);
  qbbench::applyToCopies(state, effect, qbbench::spriteLike());
  perWritten(state, double(kEffectImageSize / 2) * kEffectImageSize);
}
BENCHMARK(BM_MirrorDocumentLeft)->Apply(qbbench::threadArguments);

void BM_MirrorContentLeft(benchmark::State& state) {
  const IntImage& fixture = qbbench::spriteLike();
  const IntImage::Bounds b = fixture.getContentBounds();
  ImageEffectMirror effect(true);
  effect.getParamPointerAtFrame("axis", 0)->setChoiceValIndex(5);
  effect.getParamPointerAtFrame("opacity", 0)->setDoubleVal(0.5);
  qbbench::applyToCopies(state, effect, fixture);
  // Columns right of the content, as many as there are left of its edge.
  const int right = b.x + b.width;
  perWritten(state, double(std::min(right, fixture.width - right)) * b.height);
}
BENCHMARK(BM_MirrorContentLeft)->Apply(qbbench::threadArguments);

}  // namespace
