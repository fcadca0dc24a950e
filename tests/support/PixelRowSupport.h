#pragma once
// One-row 8-bit RGBA images written and read as lists of pixels, and running
// an effect on them, for the tests of the pixel-replacing effects.

#include <tbb/task_arena.h>

#include <array>
#include <cstdint>
#include <vector>

#include "effects/ImageEffect.h"
#include "std_core/IntImage.h"

namespace qbtest {

using Pixel = std::array<int, 4>;

inline IntImage pixelRow(const std::vector<Pixel>& pixels) {
  IntImage image(static_cast<int>(pixels.size()), 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (size_t i = 0; i < pixels.size(); ++i)
    for (size_t c = 0; c < 4; ++c) image.data[4 * i + c] = static_cast<uint8_t>(pixels[i][c]);
  return image;
}

inline std::vector<Pixel> pixelsOf(const IntImage& image) {
  std::vector<Pixel> pixels;
  const size_t count = size_t(image.width) * size_t(image.height);
  for (size_t i = 0; i < count; ++i)
    pixels.push_back({image.data[4 * i], image.data[4 * i + 1], image.data[4 * i + 2],
                      image.data[4 * i + 3]});
  return pixels;
}

inline void applyAt(ImageEffect& effect, IntImage& image, int frame = 0,
                    const EffectApplyParameters* base = nullptr) {
  EffectApplyParameters params;
  if (base) params = *base;
  params.frame.frame = frame;
  effect.applyEffectInternal(&image, &params);
}

// The effect applied to `pixels`, as pixels.
inline std::vector<Pixel> applied(ImageEffect& effect, const std::vector<Pixel>& pixels,
                                  const EffectApplyParameters* base = nullptr) {
  IntImage image = pixelRow(pixels);
  applyAt(effect, image, 0, base);
  return pixelsOf(image);
}

// The effect applied to a copy of `image` inside a one-thread arena.
inline IntImage appliedOnOneThread(ImageEffect& effect, const IntImage& image) {
  IntImage copy = image;
  tbb::task_arena arena(1);
  arena.execute([&] { applyAt(effect, copy); });
  return copy;
}

}  // namespace qbtest
