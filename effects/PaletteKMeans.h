#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

namespace qb {

// One k-means step of the automatic palette effects over an 8-bit RGBA image
// (other images give the palette back unchanged). Returns as many colours as
// `palette` holds, in the same order.
//
// Every pixel whose alpha is not 0 joins the cluster of one palette colour:
//   d_j = (R - r_j)^2 + (G - g_j)^2 + (B - b_j)^2   (squaredRgbDistance)
// truncated to an unsigned integer; the best starts at 195075 (3 x 255^2)
// with no colour and colour j takes over whenever d_j <= best, so ties go to
// the LAST colour (the final mapping sends ties to the first: both intended).
// Only a d_j of at most 195075 as a float qualifies, so colours outside
// 0..255 (possible only in stored files) give no undefined conversion; a pixel
// with no qualifying colour joins no cluster.
//
// New colour j is the mean of its cluster: each component summed in double as
// sum = fma(component, 1 / count, sum) over the cluster's pixels in buffer
// order, stored as a float, alpha 255; an empty cluster gives (0, 0, 0, 255).
//
// Pixels are labelled in parallel rows; a stable counting sort then gathers
// each cluster's pixels in buffer order, and the clusters' sums run side by
// side, each as its own unbroken chain, so the result does not depend on the
// thread count.
//
// A PaletteKMeans keeps its working buffers (one label per pixel, the
// gathered pixels) from step to step; quantizeColors makes one for one step.
class PaletteKMeans {
 public:
  GrowArray<LxRGBColor> step(const IntImage& image, const GrowArray<LxRGBColor>& palette);

 private:
  template <typename Label>
  GrowArray<LxRGBColor> stepWithLabels(const IntImage& image,
                                       const GrowArray<LxRGBColor>& palette, Label* labels);
  uint32_t* gatheredBuffer(size_t count);

  // Labels as narrow as the palette allows; the largest value means none.
  std::unique_ptr<uint8_t[]> labels8_;
  std::unique_ptr<uint16_t[]> labels16_;
  std::unique_ptr<uint32_t[]> labels32_;
  size_t labels8Capacity_ = 0;
  size_t labels16Capacity_ = 0;
  size_t labels32Capacity_ = 0;
  std::unique_ptr<uint32_t[]> gathered_;
  size_t gatheredCapacity_ = 0;
};

GrowArray<LxRGBColor> quantizeColors(const IntImage& image, const GrowArray<LxRGBColor>& palette);

}  // namespace qb
