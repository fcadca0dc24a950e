#include <gtest/gtest.h>

#include <random>

#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// The content box read pixel by pixel.
IntImage::Bounds plainBounds(const IntImage& img) {
  int minX = img.width, maxX = -1, minY = img.height, maxY = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (samplesAt(img, x, y)[3] != 0) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  if (maxX < 0) return {};
  return {minX, minY, maxX - minX + 1, maxY - minY + 1};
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

}  // namespace
