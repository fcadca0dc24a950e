/*
 * Checks qb::PaletteKMeans::step against referenceStep, one plain k-means step on 8-bit RGBA
 * pixels. Each visible pixel joins the palette colour of least squared distance, computed with
 * fused multiply-adds and truncated to an unsigned integer, and each new colour is the fused sum
 * of pixel × 1/n in double, or opaque black for an empty cluster. The test runs three steps on one
 * PaletteKMeans object and demands exact float equality, so summation order and tie rules must
 * match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/PaletteKMeans.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// One k-means step written out plainly: clusters as lists of pixels in buffer
// order, means as fused chains.
GrowArray<LxRGBColor> referenceStep(const IntImage& image, const GrowArray<LxRGBColor>& palette) {
  std::vector<std::vector<Samples>> clusters(size_t(palette.count));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Samples p = samplesAt(image, x, y);
      if (p[3] == 0) continue;
      // 195075 is 3 × 255 × 255; a colour whose distance exceeds it, or is NaN, fails the check
      // below and is never chosen.
      unsigned best = 195075;
      int index = -1;
      for (int j = 0; j < palette.count; ++j) {
        const float dr = float(p[0]) - palette[j].r;
        const float dg = float(p[1]) - palette[j].g;
        const float db = float(p[2]) - palette[j].b;
        const float d = std::fmaf(db, db, std::fmaf(dg, dg, dr * dr));
        if (!(d <= 195075.0f)) continue;
        // Because of <= and truncation a later colour wins ties: distances 10.25 and 10.75 both
        // become 10, and the higher index takes the pixel.
        if (unsigned(d) <= best) {
          best = unsigned(d);
          index = j;
        }
      }
      if (index >= 0) clusters[size_t(index)].push_back(p);
    }
  GrowArray<LxRGBColor> out;
  for (const auto& cluster : clusters) {
    if (cluster.empty()) {
      out.append(LxRGBColor(0, 0, 0, 255));
      continue;
    }
    const double inv = 1.0 / double(cluster.size());
    double r = 0, g = 0, b = 0;
    // Clusters hold pixels in buffer order, and since the fused sums are rounded at each step,
    // that order fixes the exact mean.
    for (const Samples& p : cluster) {
      r = std::fma(double(p[0]), inv, r);
      g = std::fma(double(p[1]), inv, g);
      b = std::fma(double(p[2]), inv, b);
    }
    out.append(LxRGBColor(float(r), float(g), float(b), 255));
  }
  return out;
}

}  // namespace

// Clusters of very different sizes (some empty, some beyond the reach of
// out-of-range colours) and several steps, with the working buffers reused.
TEST(PaletteKMeans, StepsMatchPlainProcedure) {
  const IntImage image = randomImage(53, 19, RGBA, D8, 77);
  for (int m : {1, 3, 4, 6, 9, 300}) {
    GrowArray<LxRGBColor> palette;
    for (int j = 0; j < m; ++j)
      palette.append(LxRGBColor(float((j * 71) % 256), float((j * 29) % 200) + 0.25f,
                                j == 2 ? 600.0f : float((j * 13) % 256)));
    qb::PaletteKMeans kmeans;
    GrowArray<LxRGBColor> expected = palette;
    // The same object serves all three steps, so any working buffers it keeps are reused with
    // palettes of different results.
    for (int step = 0; step < 3; ++step) {
      palette = kmeans.step(image, palette);
      expected = referenceStep(image, expected);
      ASSERT_EQ(palette.count, expected.count);
      for (int j = 0; j < m; ++j)
        ASSERT_EQ(palette[j], expected[j]) << m << " colours, step " << step << ", colour " << j;
    }
  }
}
