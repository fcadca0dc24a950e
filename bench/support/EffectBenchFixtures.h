#pragma once
// Images and thread settings shared by the effect benchmarks.
//
// Two 2048 x 2048 8-bit RGBA images stand for what effects meet: a
// "sprite-like" one (an opaque disc of a few random colours, a half-transparent
// fringe around it, transparent elsewhere) and a "photo-like" one (random
// opaque colours). Effect benchmarks take a thread count as their argument
// (0 = all cores) and run the effect inside a task arena of that size.

#include <tbb/task_arena.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "std_core/IntImage.h"

namespace qbbench {

constexpr int kEffectImageSize = 2048;

// Disc of radius 0.4 x size, fringe 16 pixels wide at alphas 1..254, colours
// drawn pixel by pixel from a palette of six random colours.
inline IntImage spriteLikeImage(int size = kEffectImageSize) {
  IntImage img(size, size, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::mt19937 rng(11);
  uint8_t palette[6][3];
  for (auto& colour : palette)
    for (uint8_t& c : colour) c = static_cast<uint8_t>(rng());
  const float centre = 0.5f * static_cast<float>(size);
  const float radius = 0.4f * static_cast<float>(size);
  const float fringe = 16.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint8_t* p = img.data + img.sampleOffset(x, y);
      const float dx = static_cast<float>(x) + 0.5f - centre;
      const float dy = static_cast<float>(y) + 0.5f - centre;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d >= radius + fringe) {
        p[0] = p[1] = p[2] = p[3] = 0;
        continue;
      }
      const uint8_t* c = palette[rng() % 6];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = d < radius ? 255 : static_cast<uint8_t>(1 + (rng() % 254));
    }
  }
  return img;
}

// Random opaque colours.
inline IntImage photoLikeImage(int size = kEffectImageSize) {
  IntImage img(size, size, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  std::mt19937 rng(12);
  for (size_t i = 0; i < size_t(size) * size_t(size) * 4; i += 4) {
    const uint32_t v = rng();
    img.data[i] = static_cast<uint8_t>(v);
    img.data[i + 1] = static_cast<uint8_t>(v >> 8);
    img.data[i + 2] = static_cast<uint8_t>(v >> 16);
    img.data[i + 3] = 255;
  }
  return img;
}

// The fixtures are made once per run and copied by each benchmark.
inline const IntImage& spriteLike() {
  static const IntImage image = spriteLikeImage();
  return image;
}
inline const IntImage& photoLike() {
  static const IntImage image = photoLikeImage();
  return image;
}

// A task arena of the benchmark's thread count (its first argument; 0 = all).
inline int threadArgument(const benchmark::State& state) {
  return static_cast<int>(state.range(0));
}
class BenchThreads {
 public:
  explicit BenchThreads(const benchmark::State& state)
      : arena_(threadArgument(state) > 0 ? threadArgument(state) : tbb::task_arena::automatic) {}
  template <typename F>
  void run(F&& f) {
    arena_.execute(std::forward<F>(f));
  }

 private:
  tbb::task_arena arena_;
};

// The usual thread counts: 1, 2 and all cores.
inline void threadArguments(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace qbbench
