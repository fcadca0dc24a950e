#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "interface/canvas/AreaSelection.h"
#include "interface/canvas/SelectionMask.h"

namespace {

// A random polygon set over a w x h area: overlapping polygons, rectangles
// with holes, horizontal edges and vertices placed exactly on sample points.
PolygonList randomPolygons(std::mt19937& rng, const std::vector<float>& xs,
                           const std::vector<float>& ys, float w, float h) {
  std::uniform_real_distribution<float> ux(-2.0f, w + 2.0f), uy(-2.0f, h + 2.0f);
  std::uniform_int_distribution<int> kind(0, 3), count(1, 9);
  std::uniform_int_distribution<size_t> col(0, xs.size() - 1), row(0, ys.size() - 1);
  PolygonList list;
  const int polygons = count(rng) % 5 + 1;
  for (int p = 0; p < polygons; ++p) {
    std::vector<PolygonPoint> poly;
    switch (kind(rng)) {
      case 0: {  // free polygon, possibly self-intersecting
        const int n = count(rng) + 2;
        for (int i = 0; i < n; ++i) poly.push_back({ux(rng), uy(rng)});
        break;
      }
      case 1: {  // vertices exactly on samples, with shared rows (horizontal edges)
        const int n = count(rng) + 2;
        size_t r = row(rng);
        for (int i = 0; i < n; ++i) {
          if (i % 2 == 0) r = row(rng);
          poly.push_back({xs[col(rng)], ys[r]});
        }
        break;
      }
      case 2: {  // rectangle and a hole inside it
        const float x0 = ux(rng), y0 = uy(rng);
        const float x1 = x0 + 1.0f + ux(rng) / 2.0f, y1 = y0 + 1.0f + uy(rng) / 2.0f;
        list.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        const float ix = (x1 - x0) / 4.0f, iy = (y1 - y0) / 4.0f;
        poly = {{x0 + ix, y0 + iy}, {x1 - ix, y0 + iy}, {x1 - ix, y1 - iy}, {x0 + ix, y1 - iy}};
        break;
      }
      default: {  // axis-aligned on whole and half pixels
        const float x0 = std::floor(ux(rng)) * 0.5f, y0 = std::floor(uy(rng));
        const float x1 = std::floor(ux(rng)), y1 = std::floor(uy(rng)) * 0.5f;
        poly = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        break;
      }
    }
    list.push_back(poly);
  }
  return list;
}

void expectMaskEqualsContains(const PolygonList& polygons, const std::vector<float>& xs,
                              const std::vector<float>& ys, int seed) {
  AreaSelection s;
  s.polygonList = polygons;
  IntImage mask;
  rasterizeSelectionMask(polygons, xs, ys, mask);
  ASSERT_EQ(mask.width, int(xs.size()));
  ASSERT_EQ(mask.height, int(ys.size()));
  ASSERT_EQ(mask.channels, 1);
  int wrong = 0;
  for (size_t y = 0; y < ys.size(); ++y)
    for (size_t x = 0; x < xs.size(); ++x) {
      const uint8_t expected = s.contains(xs[x], ys[y]) ? 255 : 0;
      if (mask.data[y * xs.size() + x] != expected && ++wrong <= 3)
        ADD_FAILURE() << "seed " << seed << " sample (" << x << ", " << y << ")";
    }
  EXPECT_EQ(wrong, 0) << "seed " << seed;
}

TEST(SelectionMask, EqualsContainsOnRandomPolygonSetsForEverySampleRule) {
  const int w = 40, h = 150;  // more rows than one band
  // Layer pixels; display-grid cells at a quarter scale; a copy mask of a
  // 40 x 150 document at 13 x 51.
  std::vector<float> copyXs, copyYs;
  for (int x = 0; x < 13; ++x) copyXs.push_back(float((x + 0.5) * w / 13));
  for (int y = 0; y < 51; ++y) copyYs.push_back(float((y + 0.5) * h / 51));
  const struct {
    std::vector<float> xs, ys;
  } rules[] = {
      {pixelSampleCoordinates(w, 0.4999f), pixelSampleCoordinates(h, 0.4999f)},
      {gridSampleCoordinates(w / 4, 0.25, 0.4999), gridSampleCoordinates(h / 4, 0.25, 0.4999)},
      {copyXs, copyYs},
  };
  for (int seed = 0; seed < 300; ++seed) {
    std::mt19937 rng(seed);
    const auto& rule = rules[seed % 3];
    expectMaskEqualsContains(randomPolygons(rng, rule.xs, rule.ys, float(w), float(h)), rule.xs,
                             rule.ys, seed);
  }
}

TEST(SelectionMask, VertexOnSampleAndEmptyLists) {
  const std::vector<float> xs = pixelSampleCoordinates(6, 0.5f);
  const std::vector<float> ys = pixelSampleCoordinates(6, 0.5f);
  // A triangle whose corners are samples: the corner samples count as inside.
  const PolygonList triangle = {{{0.5f, 0.5f}, {4.5f, 0.5f}, {0.5f, 4.5f}}};
  expectMaskEqualsContains(triangle, xs, ys, -1);
  IntImage mask;
  rasterizeSelectionMask(triangle, xs, ys, mask);
  EXPECT_EQ(mask.data[0], 255);
  EXPECT_EQ(mask.data[4], 255);
  rasterizeSelectionMask({}, xs, ys, mask);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(mask.data[i], 0);
}

}  // namespace
