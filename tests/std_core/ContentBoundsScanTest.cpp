#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#pragma push_macro("emit")
#undef emit
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

#include "std_core/ContentBounds.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// The content box read pixel by pixel.
IntImage::Bounds plainBounds(const IntImage& img) {
  return boxWhere(img.width, img.height, [&](int x, int y) { return samplesAt(img, x, y)[3] != 0; });
}

// The row scan reads several pixels at a time from both ends: every width
// around its step, sparse visible pixels among colours with alpha 0.
TEST(IntImage, ContentBoundsScanMatchesPixelByPixel) {
  std::mt19937 rng(3);
  for (int depth : {D8, D16})
    for (int width = 1; width <= 13; ++width)
      for (int trial = 0; trial < 6; ++trial) {
        IntImage img = filledImage(width, 3, RGBA, depth, {255, 255, 255, 0});
        const int visible = int(rng() % 3);
        for (int k = 0; k < visible; ++k)
          setSamples(img, int(rng() % unsigned(width)), int(rng() % 3), {0, 0, 0, 1});
        EXPECT_EQ(plainBounds(img), img.getContentBounds()) << depth << " " << width;
      }
}

// Larger images: the first and last visible rows are found a band of rows at
// a time from each end, and the rows between them only looked at outside the
// box found so far. Discs, bars and scattered pixels in any place, on one
// thread and on several, give the box read pixel by pixel.
TEST(IntImage, ContentBoundsOfShapesAnywhere) {
  std::mt19937 rng(5);
  for (int depth : {D8, D16})
    for (int trial = 0; trial < 40; ++trial) {
      const int w = 1 + int(rng() % 150), h = 1 + int(rng() % 300);
      IntImage img = filledImage(w, h, RGBA, depth, {200, 100, 50, 0});
      const int shape = trial % 4;
      const int cx = int(rng() % unsigned(w)), cy = int(rng() % unsigned(h));
      const int r = 1 + int(rng() % 40);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool in = shape == 0   ? (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r
                          : shape == 1 ? std::abs(x - cx) + std::abs(y - cy) < r && x % 7 != 3
                          : shape == 2 ? x == (cx + y) % w
                                       : rng() % 997 == 0;
          if (in) setSamples(img, x, y, {1, 2, 3, 1 + int(rng() % 200)});
        }
      const IntImage::Bounds want = plainBounds(img);
      EXPECT_EQ(want, img.getContentBounds()) << depth << " " << w << "x" << h << " " << shape;
      tbb::task_arena(1).execute([&] { EXPECT_EQ(want, img.getContentBounds()); });
      // The same scan limited to a rectangle, which may stick out of the
      // image on any side.
      for (int k = 0; k < 4; ++k) {
        const int rx = int(rng() % unsigned(w + 20)) - 10, ry = int(rng() % unsigned(h + 20)) - 10;
        const IntImage::Bounds rect{rx, ry, int(rng() % unsigned(w + 10)),
                                    int(rng() % unsigned(h + 10))};
        const IntImage::Bounds inRect = boxWhere(w, h, [&](int x, int y) {
          return x >= rect.x && x < rect.x + rect.width && y >= rect.y &&
                 y < rect.y + rect.height && samplesAt(img, x, y)[3] != 0;
        });
        EXPECT_EQ(inRect, getContentBoundsIn(img, rect))
            << depth << " " << w << "x" << h << " rect " << rx << "," << ry << " "
            << rect.width << "x" << rect.height;
      }
    }
}

// Tall images read from both ends at once: visible rows in the band where
// either end stops, in the rows between, or only in what one end reads, on
// one thread and on two.
TEST(IntImage, ContentBoundsFoundFromBothEnds) {
  const int h = 700, w = 40;
  const std::vector<std::vector<int>> rowSets = {
      {0}, {699}, {63, 64}, {350}, {5, 690}, {100, 101, 102}, {636, 640}, {64, 300, 635}};
  for (const std::vector<int>& rows : rowSets) {
    IntImage img = filledImage(w, h, RGBA, D8, {9, 9, 9, 0});
    int column = 3;
    for (int y : rows) setSamples(img, column++ * 7 % w, y, {1, 2, 3, 255});
    const IntImage::Bounds want = plainBounds(img);
    EXPECT_EQ(want, img.getContentBounds()) << rows.front();
    tbb::task_arena(1).execute([&] { EXPECT_EQ(want, img.getContentBounds()) << rows.front(); });
    tbb::task_arena(2).execute([&] { EXPECT_EQ(want, img.getContentBounds()) << rows.front(); });
  }
}

}  // namespace
