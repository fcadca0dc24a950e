#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "std_core/DistanceFieldWindow.h"
#include "std_core/IntImage.h"
#include "std_core/IntImageDrawing.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// Exact squared distances along one line of seeds (0) and non-seeds (big),
// capped at big: the nearest seed on either side, found in two sweeps.
std::vector<float> bruteForceLine(const std::vector<float>& seeds, float big) {
  const int m = int(seeds.size());
  std::vector<int64_t> gap(seeds.size(), INT64_MAX / 4);
  for (int q = 0, last = -1; q < m; ++q) {
    if (seeds[size_t(q)] == 0.0f) last = q;
    if (last >= 0) gap[size_t(q)] = q - last;
  }
  for (int q = m - 1, next = -1; q >= 0; --q) {
    if (seeds[size_t(q)] == 0.0f) next = q;
    if (next >= 0) gap[size_t(q)] = std::min<int64_t>(gap[size_t(q)], next - q);
  }
  std::vector<float> out(seeds.size(), big);
  for (int q = 0; q < m; ++q)
    if (gap[size_t(q)] < m) out[size_t(q)] = float(gap[size_t(q)] * gap[size_t(q)]);
  return out;
}

// Far down a long line the squares of positions pass 2^24: the transform
// still gives every seed 0 and every other pixel its exact distance (in
// single precision the seed at 8002 next to the one at 8001 read 1).
TEST(DistanceFieldWindow, LongLinesGiveExactDistances) {
  const int m = 8200;
  const float big = float(int64_t(m) * m + 1);
  std::vector<float> adjacent(size_t(m), big);
  adjacent[8001] = adjacent[8002] = 0.0f;
  std::mt19937 rng(7);
  std::vector<float> random(size_t(m), big);
  for (int q = 4000; q < m; ++q)
    if (rng() % 9 == 0) random[size_t(q)] = 0.0f;
  for (const std::vector<float>* seeds : {&adjacent, &random}) {
    std::vector<float> f = *seeds;
    std::vector<float> line(static_cast<size_t>(m));
    std::vector<int> v(static_cast<size_t>(m));
    std::vector<double> z(static_cast<size_t>(m) + 1);
    distanceTransformLine(f.data(), m, big, line.data(), v.data(), z.data());
    EXPECT_EQ(f, bruteForceLine(*seeds, big));
  }
  EXPECT_EQ(0.0f, [&] {
    IntImage column = filledImage(1, m, IntImage::INT_IMG_MONO, D8, {0});
    setSamples(column, 0, 8001, {255});
    setSamples(column, 0, 8002, {255});
    std::vector<float> field;
    column.calculateDistanceField(field, false, 1);
    return field[8002];
  }());
}

// Over random sprites on larger layers, thresholds, both seedings and
// reaches, every entry of the window is the whole image's; outside it a plain
// field is beyond the reach and an inverted one 0, as the whole image's.
TEST(DistanceFieldWindow, MatchesTheWholeImageField) {
  std::mt19937 rng(31);
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + int(rng() % 260), h = 1 + int(rng() % 260);
    const int format = round % 5 == 4 ? IntImage::INT_IMG_MONO : RGBA;
    const int depth = round % 7 == 6 ? D16 : D8;
    const IntImage img = spriteOnLayer(w, h, format, depth, 90, rng());
    const int full = depth == D8 ? 255 : 65535;
    const int threshold = std::vector<int>{1, full / 2, full}[rng() % 3];
    const bool invert = rng() % 2 == 1;
    const int64_t reach = rng() % 8 == 0 ? 100000 : int64_t(rng() % 40);
    SCOPED_TRACE(::testing::Message() << w << "x" << h << " threshold " << threshold
                                      << (invert ? " inverted" : "") << " reach " << reach);
    std::vector<float> whole;
    img.calculateDistanceField(whole, invert, threshold);
    const ThresholdCoverage coverage = thresholdCoverage(img, threshold);
    DistanceFieldWindow window;
    calculateDistanceFieldWindow(img, coverage, invert, threshold, reach, window);
    const double reach2 = double(reach) * double(reach);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float expected = whole[size_t(y) * w + x];
        const float got = window.at(x, y);
        if (invert || double(expected) <= reach2) {
          ASSERT_EQ(expected, got) << x << "," << y;
        } else {
          ASSERT_GT(double(got), reach2) << x << "," << y;
        }
      }
    // The window is no larger than it needs be.
    const IntImage::Bounds seeds = boxWhere(w, h, [&](int x, int y) {
      return samplesAt(img, x, y).back() >= threshold;
    });
    EXPECT_EQ(seeds, coverage.reaching);
    if (!invert && seeds.width > 0) {
      EXPECT_LE(int64_t(window.window.width), seeds.width + 2 * reach);
    }
  }
}

TEST(DistanceFieldWindow, EmptyAndFullImages) {
  const IntImage empty = filledImage(30, 20, RGBA, D8, {0, 0, 0, 0});
  const IntImage opaque = filledImage(30, 20, RGBA, D8, {9, 9, 9, 255});
  const ThresholdCoverage none = thresholdCoverage(empty, 1);
  const ThresholdCoverage all = thresholdCoverage(opaque, 1);
  EXPECT_FALSE(none.anyReaching());
  EXPECT_TRUE(none.anyBelow);
  EXPECT_EQ((IntImage::Bounds{0, 0, 30, 20}), all.reaching);
  EXPECT_FALSE(all.anyBelow);
  DistanceFieldWindow field;
  // No seed: nothing worked out, n x n + 1 everywhere.
  calculateDistanceFieldWindow(empty, none, false, 1, 5, field);
  EXPECT_EQ(0, field.window.width);
  EXPECT_EQ(901.0f, field.at(3, 4));
  // Every pixel a seed: 0 everywhere.
  calculateDistanceFieldWindow(empty, none, true, 1, 5, field);
  EXPECT_EQ(0, field.window.width);
  EXPECT_EQ(0.0f, field.at(3, 4));
  // An opaque image without the seeds of an inverted field: the whole image,
  // n x n + 1 everywhere.
  calculateDistanceFieldWindow(opaque, all, true, 1, 5, field);
  EXPECT_EQ(all.reaching, field.window);
  EXPECT_EQ(901.0f, field.at(29, 19));
  const IntImage none0(0, 0, RGBA, D8);
  EXPECT_FALSE(thresholdCoverage(none0, 1).anyReaching());
}

}  // namespace
