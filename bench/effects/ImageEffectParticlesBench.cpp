// The Particles effect on a 2048 x 2048 8-bit RGBA image holding a 32 x 32
// sprite cut from the sprite-like fixture's opaque middle.
// Targets:
// - Field of 2,000 particles, scaled and turned: under 3 ns per destination
//   pixel visited plus 0.5 us per particle on one thread ("of_target" below
//   1); two threads at most 0.6 x the one-thread time.
// - Stream processing 200,000 particles, nearly all past their lifetime:
//   under 150 ns per processed particle.
#include <benchmark/benchmark.h>

#include "bench/support/EffectBenchFixtures.h"
#include "effects/ImageEffectParticles.h"

namespace {

const IntImage& spriteImage() {
  static const IntImage image = [] {
    const IntImage& source = qbbench::spriteLike();
    IntImage piece(32, 32, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
    source.copyRegionTo(piece, source.width / 2 - 16, source.height / 2 - 16);
    IntImage out(qbbench::kEffectImageSize, qbbench::kEffectImageSize, IntImage::INT_IMG_RGBA,
                 IntImage::INT_IMG_8);
    out.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    out.paste(piece, 700, 900);
    return out;
  }();
  return image;
}

void run(benchmark::State& state, ImageEffectParticles& effect, float time) {
  EffectApplyParameters params;
  params.frame.time = time;
  IntImage image;
  qbbench::BenchThreads threads(state);
  for (auto _ : state) {
    state.PauseTiming();
    image = spriteImage();
    state.ResumeTiming();
    threads.run([&] { effect.applyEffectInternal(&image, &params); });
    benchmark::DoNotOptimize(image.data);
  }
  const ImageEffectParticles::Counts& counts = effect.lastCounts;
  state.counters["particles"] = double(counts.processed);
  state.counters["pixels_visited"] = double(counts.pixelsVisited);
  state.counters["per_particle"] =
      benchmark::Counter(double(counts.processed), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
  // Seconds per application over the Field's time budget.
  const double budget = 3e-9 * double(counts.pixelsVisited) + 0.5e-6 * double(counts.processed);
  state.counters["of_target"] =
      benchmark::Counter(budget, benchmark::Counter::kIsIterationInvariantRate |
                                     benchmark::Counter::kInvert);
}

// A Field of 2,000 particles, scaled and turned.
void setUpField(ImageEffectParticles& effect) {
  effect.pNumParticles = 2000;
  effect.pRandomSeed = 5;
  effect.pSpeed = 40.0f;
  effect.pSpeedRange = 30.0f;
  effect.pDirectionRange = 360.0f;
  effect.pScaleStartRange = 1.0f;
  effect.pScaleSpeed = 0.2f;
  effect.pRotationStartRange = 360.0f;
  effect.pRotationSpeed = 45.0f;
  effect.pRotationSpeedRange = 90.0f;
}

void BM_ParticlesField(benchmark::State& state) {
  ImageEffectParticles effect(true);
  setUpField(effect);
  run(state, effect, 2.5f);
}
BENCHMARK(BM_ParticlesField)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same Field faded, so that nearly every pixel takes the blending path.
void BM_ParticlesFieldFaded(benchmark::State& state) {
  ImageEffectParticles effect(true);
  setUpField(effect);
  effect.pOpacityStartAmt = 0.8f;
  effect.pOpacityStartAmtRange = 0.4f;
  run(state, effect, 2.5f);
}
BENCHMARK(BM_ParticlesFieldFaded)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParticlesStream(benchmark::State& state) {
  ImageEffectParticles effect(true);
  effect.pParticleType = ImageEffectParticles::kStream;
  effect.pNumParticles = 1000;  // per second: 200,001 particles at t = 200
  effect.pLifetime = 1.0f;
  effect.pSpeed = 50.0f;
  effect.pDirectionRange = 60.0f;
  effect.pEmitterRandomness = 0.5f;
  effect.pRotationSpeed = 30.0f;
  run(state, effect, 200.0f);
}
BENCHMARK(BM_ParticlesStream)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
