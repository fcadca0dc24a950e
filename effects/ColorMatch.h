#pragma once

// Pieces shared by the effects that replace colours or alpha pixel by pixel
// (Remap Palette, Remap Colors, Remap Color, Restrict Color Palette, Color Key,
// Disable Partial Alpha).

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"
#include "std_core/DoubleColor.h"
#include "std_core/IntImage.h"

namespace qb {

// The images these effects change: 8-bit RGBA with at least one pixel. Any
// other image (RGB, grey, 16 bits, empty) is handed back unchanged, so that
// 16-bit samples are never read as bytes.
inline bool isRgba8Image(const IntImage& image) {
  return image.data != nullptr && image.getPixelFormat() == IntImage::INT_IMG_RGBA &&
         image.getBitDepth() == IntImage::INT_IMG_8 && image.width > 0 && image.height > 0;
}

// Colours of a colour-list parameter on the 0..255 scale (colorTo255 on each
// component, alpha included), as parallel arrays for the pixel loops.
struct Colors255 {
  std::vector<float> r, g, b, a;
  int count() const { return static_cast<int>(r.size()); }
};

inline Colors255 colorsTo255(const std::vector<DoubleColor>& colors) {
  Colors255 out;
  for (const DoubleColor& c : colors) {
    out.r.push_back(colorTo255(c.r));
    out.g.push_back(colorTo255(c.g));
    out.b.push_back(colorTo255(c.b));
    out.a.push_back(colorTo255(c.a));
  }
  return out;
}

// Squared RGB distance of pixel p (bytes taken as floats) to colour i.
__attribute__((always_inline)) inline float pixelDistance(const uint8_t* p, const Colors255& c,
                                                          int i) {
  const size_t k = static_cast<size_t>(i);
  return squaredRgbDistance(static_cast<float>(p[0]) - c.r[k], static_cast<float>(p[1]) - c.g[k],
                            static_cast<float>(p[2]) - c.b[k]);
}

// The colour nearest to pixel p and its distance: a later colour wins only
// when strictly nearer, so the first of equally near colours is taken (and a
// NaN first distance is never beaten, which callers treat as no match). The
// list must not be empty.
__attribute__((always_inline)) inline int nearestColor(const uint8_t* p, const Colors255& c,
                                                       float* distance) {
  float best = pixelDistance(p, c, 0);
  int index = 0;
  const int n = c.count();
  for (int i = 1; i < n; ++i) {
    const float d = pixelDistance(p, c, i);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  *distance = best;
  return index;
}

// Luminance Y = 0.299 R + 0.587 G + 0.114 B in double precision, the products
// accumulated in the order red, green, blue (the first rounded, the others
// fused onto it).
__attribute__((always_inline)) inline double luminance(double r, double g, double b) {
  double y = 0.299 * r;
  y = std::fma(0.587, g, y);
  return std::fma(0.114, b, y);
}

// A replaced pixel: its red, green and blue from rgb, alpha 255.
__attribute__((always_inline)) inline void writeOpaque(uint8_t* p, const uint8_t* rgb) {
  p[0] = rgb[0];
  p[1] = rgb[1];
  p[2] = rgb[2];
  p[3] = 255;
}

// Whether a distance is within a threshold; NaN never is.
inline bool withinThreshold(float distance, float threshold) { return distance <= threshold; }

namespace detail {
template <typename PixelFn>
void visibleRowPortable(uint8_t* row, int width, PixelFn& fn) {
  for (int x = 0; x < width; ++x, row += 4)
    if (row[3] != 0) fn(row);
}
// The same loop compiled for AVX2 and FMA: std::fmaf and std::fma in the
// inlined pixel function become single instructions, with identical results.
template <typename PixelFn>
QB_AVX2_FMA void visibleRowAvx2(uint8_t* row, int width, PixelFn& fn) {
  for (int x = 0; x < width; ++x, row += 4)
    if (row[3] != 0) fn(row);
}
}  // namespace detail

// Runs fn(pixel) for every pixel of an 8-bit RGBA image whose alpha is not 0,
// rows in parallel; fn may change only the four bytes it is given. The loop is
// chosen once by the CPU's kernel level (results do not depend on it).
template <typename PixelFn>
void forEachVisiblePixel(IntImage& image, PixelFn fn) {
  const int width = image.width;
  const size_t stride = static_cast<size_t>(width) * 4;
  uint8_t* const base = image.data;
  const bool avx2 = bestKernelLevel() == KernelLevel::Avx2Fma;
  parallelForRows(image.height, [&](int y) {
    uint8_t* row = base + static_cast<size_t>(y) * stride;
    if (avx2) {
      detail::visibleRowAvx2(row, width, fn);
    } else {
      detail::visibleRowPortable(row, width, fn);
    }
  });
}

}  // namespace qb
