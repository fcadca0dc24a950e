#pragma once
// Pixel access, test images and image comparison shared by the image tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "std_core/IntImage.h"

namespace qbtest {

constexpr int RGBA = IntImage::INT_IMG_RGBA;
constexpr int RGB = IntImage::INT_IMG_RGB;
constexpr int MONO = IntImage::INT_IMG_MONO;
constexpr int D8 = IntImage::INT_IMG_8;
constexpr int D16 = IntImage::INT_IMG_16;

using Samples = std::vector<int>;

inline int fullScale(int depth) { return depth == D8 ? 255 : 65535; }

// The samples of pixel (x, y), at either depth.
inline Samples samplesAt(const IntImage& img, int x, int y) {
  Samples s;
  const size_t o = img.sampleOffset(x, y);
  for (int k = 0; k < img.channels; ++k)
    s.push_back(img.bitDepth == D8 ? img.data[o + k] : img.data16()[o + k]);
  return s;
}

inline void setSamples(IntImage& img, int x, int y, const Samples& s) {
  const size_t o = img.sampleOffset(x, y);
  for (int k = 0; k < img.channels; ++k) {
    if (img.bitDepth == D8) {
      img.data[o + k] = static_cast<uint8_t>(s[k]);
    } else {
      img.data16()[o + k] = static_cast<uint16_t>(s[k]);
    }
  }
}

// Sample values of an image in buffer order, at either depth.
inline Samples samplesOf(const IntImage& image) {
  Samples samples;
  if (!image.data) return samples;
  const size_t count = size_t(image.width) * size_t(image.height) * size_t(image.channels);
  samples.reserve(count);
  for (size_t i = 0; i < count; ++i)
    samples.push_back(image.bitDepth == D16 ? image.data16()[i] : image.data[i]);
  return samples;
}

// Shape and samples equal.
inline ::testing::AssertionResult sameImage(const IntImage& a, const IntImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixelFormat != b.pixelFormat ||
      a.bitDepth != b.bitDepth)
    return ::testing::AssertionFailure()
           << a.width << "x" << a.height << " format " << a.pixelFormat << " depth " << a.bitDepth
           << " vs " << b.width << "x" << b.height << " format " << b.pixelFormat << " depth "
           << b.bitDepth;
  // Equal shapes: the samples are equal exactly when the buffers are.
  const size_t bytes = size_t(a.width) * size_t(a.height) * size_t(a.channels) *
                       (a.bitDepth == D16 ? 2u : 1u);
  if ((!a.data || !b.data) ? a.data != b.data : std::memcmp(a.data, b.data, bytes) != 0)
    return ::testing::AssertionFailure() << "samples differ";
  return ::testing::AssertionSuccess();
}

// Every pixel of a w x h image set to `s`.
inline IntImage filledImage(int w, int h, int format, int depth, const Samples& s) {
  IntImage img(w, h, format, depth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setSamples(img, x, y, s);
  return img;
}

// A pattern that differs in every sample, so swapped, shifted or mirrored
// pixels show; alpha samples run over the whole range too.
inline IntImage patternImage(int width, int height, int format, int depth, int seed = 0) {
  IntImage image(width, height, format, depth);
  const size_t count = size_t(width) * size_t(height) * size_t(image.channels);
  for (size_t i = 0; i < count; ++i) {
    const unsigned v = unsigned(i * 7919 + size_t(seed) * 104729 + (i * i) % 251);
    if (depth == D16)
      image.data16()[i] = uint16_t(v * 40503u);
    else
      image.data[i] = uint8_t(v);
  }
  return image;
}

// Random samples; a quarter of the alphas transparent and a quarter full, so
// the early outs of compositing are taken often.
inline IntImage randomImage(int w, int h, int format, int depth, unsigned seed) {
  IntImage img(w, h, format, depth);
  std::mt19937 rng(seed);
  const int full = fullScale(depth);
  std::uniform_int_distribution<int> sample(0, full);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Samples s;
      for (int k = 0; k < img.channels; ++k) s.push_back(sample(rng));
      if (img.channels == 4) {
        const int c = kind(rng);
        if (c < 2) s[3] = c == 0 ? 0 : full;
      }
      setSamples(img, x, y, s);
    }
  return img;
}

// A transparent w x h layer holding randomImage content (transparent, half
// transparent and opaque pixels) in a random rectangle of it, at most
// `sprite` pixels on a side: a sprite on a larger layer.
inline IntImage spriteOnLayer(int w, int h, int format, int depth, int sprite, unsigned seed) {
  IntImage layer(w, h, format, depth);
  const Samples clear(size_t(layer.channels), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setSamples(layer, x, y, clear);
  std::mt19937 rng(seed);
  const int sw = 1 + int(rng() % unsigned(std::min(w, sprite)));
  const int sh = 1 + int(rng() % unsigned(std::min(h, sprite)));
  const int sx = int(rng() % unsigned(w - sw + 1)), sy = int(rng() % unsigned(h - sh + 1));
  layer.paste(randomImage(sw, sh, format, depth, rng()), sx, sy);
  return layer;
}

// The smallest box holding every (x, y) of a w x h grid where pred(x, y)
// holds; all zero when there is none.
template <typename Pred>
IntImage::Bounds boxWhere(int w, int h, Pred&& pred) {
  int minX = w, maxX = -1, minY = h, maxY = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pred(x, y)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX < 0) return {};
  return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// An image converted to another format and depth through the wide pixel.
inline IntImage converted(const IntImage& src, int format, int depth) {
  IntImage out(1, 1, format, depth);
  out.copyFrom(src, false, false);
  return out;
}

}  // namespace qbtest
