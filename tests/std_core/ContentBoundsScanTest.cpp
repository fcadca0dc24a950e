#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#pragma push_macro("emit")
#undef emit
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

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
    }
}

}  // namespace
