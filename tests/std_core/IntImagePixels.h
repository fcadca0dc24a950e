/*
 * Test helpers for reading and writing raw samples of an IntImage at either depth, building filled
 * or seeded random images, comparing two images byte for byte, and converting an image through
 * copyFrom. Samples are plain ints, one per channel, so the tests can compare them with vector
 * equality whatever the format.
 */
#pragma once

// Pixel access and test images shared by the compositing and drawing tests.

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "std_core/IntImage.h"

namespace testpx {

constexpr int RGBA = IntImage::INT_IMG_RGBA;
constexpr int RGB = IntImage::INT_IMG_RGB;
constexpr int MONO = IntImage::INT_IMG_MONO;
constexpr int D8 = IntImage::INT_IMG_8;
constexpr int D16 = IntImage::INT_IMG_16;

using Samples = std::vector<int>;

// Largest sample value: 255 at 8 bits, 65535 for any other depth.
inline int fullScale(int depth) { return depth == D8 ? 255 : 65535; }

// Reads channels samples from the pixel's sampleOffset. The 16-bit buffer is read through
// data16(), so the offset counts samples, not bytes.
inline Samples samplesAt(const IntImage& img, int x, int y) {
  Samples s;
  const size_t o = img.sampleOffset(x, y);
  for (int k = 0; k < img.channels; ++k)
    s.push_back(img.bitDepth == D8 ? img.data[o + k] : img.data16()[o + k]);
  return s;
}

// s needs at least channels entries; extras are ignored, so a four-entry list also fills MONO.
// Out-of-range values wrap through the casts.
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

inline IntImage filledImage(int w, int h, int format, int depth, const Samples& s) {
  IntImage img(w, h, format, depth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setSamples(img, x, y, s);
  return img;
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

inline bool sameBytes(const IntImage& a, const IntImage& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels ||
      a.bitDepth != b.bitDepth)
    return false;
  const size_t bytes = static_cast<size_t>(a.width) * a.height * a.channels *
                       (a.bitDepth == D16 ? 2 : 1);
  // The zero-byte case skips memcmp so that empty images with null data compare equal.
  return bytes == 0 || std::memcmp(a.data, b.data, bytes) == 0;
}

// An image converted to another format and depth through the wide pixel.
inline IntImage converted(const IntImage& src, int format, int depth) {
  // copyFrom with both flags false keeps out's format and depth and takes src's size, so the 1 x 1
  // start does not matter.
  IntImage out(1, 1, format, depth);
  out.copyFrom(src, false, false);
  return out;
}

}  // namespace testpx
