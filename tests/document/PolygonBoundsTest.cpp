/*
 * Checks getPolygonListBounds against a table of cases: polygons under three points add nothing,
 * an empty or all-short list gives zeros, and a NaN coordinate is skipped alone while the point's
 * other coordinate still counts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "document/PolygonBounds.h"

TEST(PolygonBoundsTest, BoundsOfPolygonsOfThreePointsOrMore) {
  const struct {
    const char* what;
    PolygonList polygons;
    PolygonBounds expected;
  } cases[] = {
      {"a two-point polygon is ignored", {{{0, 0}, {4, 0}, {4, 3}}, {{10, 10}, {11, 10}}}, {0, 0, 4, 3}},
      {"none", {}, {0, 0, 0, 0}},
      {"only short polygons", {{{1, 1}}, {{2, 2}, {3, 3}}}, {0, 0, 0, 0}},
      {"two polygons", {{{-2, 1}, {0, 5}, {1, 1}}, {{3, -1}, {4, 0}, {5, 2}}}, {-2, -1, 7, 6}},
      {"NaN ignored", {{{NAN, 1}, {2, NAN}, {3, 4}, {1, 2}}}, {1, 1, 2, 3}},
  };
  // Width and height are spans, not end points: "two polygons" covers x from -2 to 5 and y from -1
  // to 5, so 7 by 6.
  for (const auto& c : cases) {
    const PolygonBounds b = getPolygonListBounds(c.polygons);
    EXPECT_EQ(b.x, c.expected.x) << c.what;
    EXPECT_EQ(b.y, c.expected.y) << c.what;
    EXPECT_EQ(b.width, c.expected.width) << c.what;
    EXPECT_EQ(b.height, c.expected.height) << c.what;
  }
}
