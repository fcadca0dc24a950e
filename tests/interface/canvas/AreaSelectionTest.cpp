/*
 * Tests AreaSelection, which holds a list of float polygons. contains() tests a point,
 * setPolygon() replaces the list, and combine() unions or subtracts a clip list, with the
 * operation chosen by clipTypeForMode. regionOf samples contains() at each pixel centre, and
 * expectedRegion draws the same '#' and '.' grid from a predicate, so a mismatch prints as two
 * pictures. The cases show contains() taking all polygons together by even-odd parity: overlaps
 * and inner polygons read as holes. When combine() refuses, the selection and onChanged stay
 * untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "interface/canvas/AreaSelection.h"

namespace {

// The corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), so each rectangle is a closed four-vertex
// polygon.
std::vector<PolygonPoint> rect(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// contains at every pixel centre of a w x h grid, one row per string.
std::vector<std::string> regionOf(const AreaSelection& s, int w, int h) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    // Sampling at x + 0.5 and y + 0.5 keeps every probe off polygon edges, so the edge rules
    // tested below never decide a cell.
    for (int x = 0; x < w; ++x) row += s.contains(x + 0.5f, y + 0.5f) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> expectedRegion(int w, int h, const std::function<bool(int, int)>& in) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += in(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Half-open on both axes, matching which pixel centres fall inside a whole-pixel rectangle.
bool inRect(int x, int y, int x0, int y0, int x1, int y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// The edge rules as the cases pin them: vertices count as inside, the left and top edges are
// outside, and the right and bottom edges are inside.
TEST(AreaSelectionContains, VerticesEdgesOverlapsAndHoles) {
  AreaSelection square;
  square.polygonList = {rect(0, 0, 4, 4)};
  AreaSelection overlap;
  // The second square overlaps the first over [2,4) x [2,4), and that shared area reads as
  // outside.
  overlap.polygonList = {rect(0, 0, 4, 4), rect(2, 2, 6, 6)};
  AreaSelection holed;
  // The inner square sits wholly inside the outer one and acts as a hole, with no orientation
  // needed.
  holed.polygonList = {rect(0, 0, 10, 10), rect(3, 3, 6, 6)};
  AreaSelection diamond;
  // The diamond's side vertices lie at y = 2, so probes at y = 2 pass straight through a vertex,
  // and the crossing there must be counted once, not twice.
  diamond.polygonList = {{{2, 0}, {4, 2}, {2, 4}, {0, 2}}};
  struct Case {
    const char* what;
    const AreaSelection* s;
    float x, y;
    bool inside;
  } cases[] = {
      {"top-left vertex", &square, 0, 0, true},
      {"bottom-right vertex", &square, 4, 4, true},
      {"on the left edge (crossing not left of it)", &square, 0, 2, false},
      {"on the right edge", &square, 4, 2, true},
      {"on the top edge: horizontal, span excludes min y", &square, 2, 0, false},
      {"on the bottom edge: span includes max y", &square, 2, 4, true},
      {"inside", &square, 2, 2, true},
      {"outside", &square, 5, 2, false},
      {"inside both overlapping polygons", &overlap, 3, 3, false},
      {"inside only the first", &overlap, 1, 1, true},
      {"inside only the second", &overlap, 5, 5, true},
      {"inside the hole", &holed, 4, 4, false},
      {"around the hole", &holed, 1, 1, true},
      {"a vertex of the hole counts as inside the hole polygon", &holed, 3, 3, false},
      {"py at a side vertex, left of it: counted once", &diamond, 1, 2, true},
      {"py at a side vertex, right half", &diamond, 3, 2, true},
      {"py at a side vertex, beyond", &diamond, 5, 2, false},
      {"the side vertex itself", &diamond, 4, 2, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.s->contains(c.x, c.y), c.inside) << c.what;
}

// An empty list and a two-point polygon both report no selection.
TEST(AreaSelectionContains, EmptyAndDegenerateSelections) {
  AreaSelection s;
  EXPECT_FALSE(s.hasSelection());
  EXPECT_FALSE(s.contains(0, 0));
  s.polygonList = {{{1, 1}, {3, 3}}};
  EXPECT_FALSE(s.hasSelection());
  // A two-point polygon still contains its own vertices.
  EXPECT_TRUE(s.contains(3, 3));
  // (2, 2.5) lies off the segment from (1,1) to (3,3), so it is outside.
  EXPECT_FALSE(s.contains(2, 2.5f));
}

// Each setPolygon call runs onChanged, and an empty point list clears polygonList instead of
// storing an empty polygon.
TEST(AreaSelectionSet, SetPolygonRunsOnChangedAndEmptiesOnNoPoints) {
  AreaSelection s;
  int changes = 0;
  s.onChanged = [&] { ++changes; };
  s.setPolygon(rect(0, 0, 2, 2));
  ASSERT_EQ(s.polygonList.size(), 1u);
  EXPECT_TRUE(s.hasSelection());
  s.setPolygon({});
  EXPECT_TRUE(s.polygonList.empty());
  EXPECT_EQ(changes, 2);
}

TEST(AreaSelectionCombine, UnionAndDifferenceGiveTheExpectedRegions) {
  AreaSelection s;
  int changes = 0;
  s.onChanged = [&] { ++changes; };
  s.polygonList = {rect(0, 0, 4, 4)};
  // combine returns true on success and runs onChanged once per call.
  ASSERT_TRUE(s.combine({rect(2, 2, 6, 6)}, clipTypeForMode(SELECT_ADD)));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(regionOf(s, 8, 8), expectedRegion(8, 8, [](int x, int y) {
              return inRect(x, y, 0, 0, 4, 4) || inRect(x, y, 2, 2, 6, 6);
            }));
  // The subtracted rectangle [1,3) x [1,5) cuts through both original squares.
  ASSERT_TRUE(s.combine({rect(1, 1, 3, 5)}, clipTypeForMode(SELECT_SUBTRACT)));
  EXPECT_EQ(regionOf(s, 8, 8), expectedRegion(8, 8, [](int x, int y) {
              return (inRect(x, y, 0, 0, 4, 4) || inRect(x, y, 2, 2, 6, 6)) &&
                     !inRect(x, y, 1, 1, 3, 5);
            }));
  // Coordinates come back exactly for whole pixels.
  for (const auto& polygon : s.polygonList)
    for (const PolygonPoint& p : polygon) {
      // The float-to-integer round trip through toIntPath and back is exact for whole numbers such
      // as 4.0.
      EXPECT_EQ(p.x, std::round(p.x));
      EXPECT_EQ(p.y, std::round(p.y));
    }
}

TEST(AreaSelectionCombine, ClipTypesByName) {
  EXPECT_EQ(clipTypeForMode(SELECT_ADD), ClipperLib::ctUnion);
  EXPECT_EQ(clipTypeForMode(SELECT_SUBTRACT), ClipperLib::ctDifference);
}

TEST(AreaSelectionCombine, EmptyClipKeepsTheRegionAndHolesSurviveAnAddElsewhere) {
  AreaSelection s;
  s.polygonList = {rect(0, 0, 10, 10), rect(3, 3, 6, 6)};
  const auto holed = [](int x, int y) {
    return inRect(x, y, 0, 0, 10, 10) && !inRect(x, y, 3, 3, 6, 6);
  };
  // {{}} is one polygon with no points, and both union and difference with it leave the region,
  // hole included, unchanged.
  ASSERT_TRUE(s.combine({{}}, clipTypeForMode(SELECT_ADD)));
  EXPECT_EQ(regionOf(s, 16, 12), expectedRegion(16, 12, holed));
  ASSERT_TRUE(s.combine({{}}, clipTypeForMode(SELECT_SUBTRACT)));
  EXPECT_EQ(regionOf(s, 16, 12), expectedRegion(16, 12, holed));
  // A rectangle added well away from the hole must not fill it.
  ASSERT_TRUE(s.combine({rect(12, 0, 14, 2)}, clipTypeForMode(SELECT_ADD)));
  EXPECT_EQ(regionOf(s, 16, 12), expectedRegion(16, 12, [&](int x, int y) {
              return holed(x, y) || inRect(x, y, 12, 0, 14, 2);
            }));
}

// Every clip is refused in both modes, and the selection is compared point by point. The first
// point, (0.25, 0.5), is fractional, which shows nothing passed through integer conversion.
TEST(AreaSelectionCombine, OutOfRangeOrNonFinitePointsLeaveTheSelectionExactlyAsItWas) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const PolygonList clips[] = {
      {{{0, 0}, {nan, 0}, {2, 2}}},
      {{{0, 0}, {inf, 0}, {2, 2}}},
      {rect(0, 0, 5e9f, 3)},
      {rect(-5e9f, 0, 3, 3)},
  };
  for (const PolygonList& clip : clips) {
    for (int mode : {SELECT_ADD, SELECT_SUBTRACT}) {
      AreaSelection s;
      int changes = 0;
      s.onChanged = [&] { ++changes; };
      s.polygonList = {{{0.25f, 0.5f}, {4, 0}, {4, 4}}, rect(1, 1, 2, 2)};
      const PolygonList before = s.polygonList;
      EXPECT_FALSE(s.combine(clip, clipTypeForMode(mode)));
      ASSERT_EQ(s.polygonList.size(), before.size());
      for (size_t i = 0; i < before.size(); ++i)
        for (size_t k = 0; k < before[i].size(); ++k) {
          EXPECT_EQ(s.polygonList[i][k].x, before[i][k].x);
          EXPECT_EQ(s.polygonList[i][k].y, before[i][k].y);
        }
      EXPECT_EQ(changes, 0);
    }
  }
  // An out-of-range selection refuses as well.
  AreaSelection s;
  // Refusal also happens when the existing selection, not the clip, holds the out-of-range value,
  // and 1e10 stays stored as it was.
  s.polygonList = {rect(0, 0, 1e10f, 1)};
  EXPECT_FALSE(s.combine({rect(0, 0, 1, 1)}, clipTypeForMode(SELECT_ADD)));
  EXPECT_EQ(s.polygonList[0][1].x, 1e10f);
}

TEST(AreaSelectionCombine, ToIntPathTruncatesTheFloatProduct) {
  AreaSelection s;
  ClipperLib::Path path;
  // toIntPath multiplies by 1e9: 0.5 becomes 500000000 and -1.25 becomes -1250000000. 3.0 becomes
  // 3000000000, which only fits because cInt is wider than 32 bits.
  ASSERT_TRUE(s.toIntPath({{0.5f, -1.25f}, {3.0f, 0.1f}}, path));
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0].X, 500000000);
  EXPECT_EQ(path[0].Y, -1250000000);
  EXPECT_EQ(path[1].X, 3000000000LL);
  // 0.1f * 1e9f in float, truncated toward zero.
  EXPECT_EQ(path[1].Y, static_cast<ClipperLib::cInt>(0.1f * 1e9f));
}

}  // namespace
