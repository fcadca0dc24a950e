// The hard-edged shape rasteriser. Fill coverage comes from an antialiasing
// rasteriser, so every filled case keeps its edges on whole pixels or far
// from half coverage; pixels near half coverage may decide either way.
#include "document/render/VectorShapeRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "document/FrameImageDataVector.h"
#include "std_core/CompositeKernels.h"
#include "support/ImageTestSupport.h"

namespace {

using qbtest::Samples;
using PixelMap = std::map<std::pair<int, int>, Samples>;

VectorNode node(float x, float y) {
  VectorNode n;
  n.pos = n.inHandle = n.outHandle = VectorPoint{x, y};
  return n;
}

// A curve through the points with every handle on its node.
VectorCurve polyline(std::initializer_list<std::pair<float, float>> points, bool closed) {
  VectorCurve c;
  for (const auto& p : points) c.nodes.push_back(node(p.first, p.second));
  c.isClosed = closed;
  return c;
}

VectorCurve rectangle(float x0, float y0, float x1, float y1) {
  return polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

VectorShape shapeOf(std::vector<VectorCurve> curves, bool filled, bool stroked) {
  VectorShape s;
  s.curves = std::move(curves);
  s.isFilled = filled;
  s.hasStroke = stroked;
  s.fillColor = DoubleColor(0.2, 0.4, 0.6, 1.0);
  s.strokeColor = DoubleColor(1.0, 0.5, 0.0, 1.0);
  return s;
}

IntImage transparent(int w, int h) {
  return qbtest::filledImage(w, h, qbtest::RGBA, qbtest::D8, {0, 0, 0, 0});
}

// Every pixel with non-zero alpha.
PixelMap drawnPixels(const IntImage& image) {
  PixelMap out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      Samples s = qbtest::samplesAt(image, x, y);
      if (s[3] != 0) out[{x, y}] = s;
    }
  return out;
}

PixelMap render(const VectorShape& shape, int w = 10, int h = 10) {
  IntImage image = transparent(w, h);
  rasterizeVectorShape(&image, {shape});
  return drawnPixels(image);
}

void put(PixelMap& m, int x0, int y0, int x1, int y1, const Samples& s) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) m[{x, y}] = s;
}

const Samples kFill{51, 102, 153, 255};   // 0.2, 0.4, 0.6 x 255 truncated
const Samples kStroke{255, 127, 0, 255};  // 0.5 x 255 = 127.5 truncates

// The square (2, 2)-(6, 6) filled; with the outline around its four sides.
PixelMap squareFill() {
  PixelMap m;
  put(m, 2, 2, 5, 5, kFill);
  return m;
}
PixelMap squareOutlined(const Samples& fill, const Samples& stroke) {
  PixelMap m;
  put(m, 2, 2, 5, 5, fill);
  put(m, 2, 1, 5, 1, stroke);
  put(m, 2, 6, 5, 6, stroke);
  put(m, 1, 2, 1, 5, stroke);
  put(m, 6, 2, 6, 5, stroke);
  return m;
}
PixelMap pixels(std::initializer_list<std::pair<int, int>> at, const Samples& s) {
  PixelMap m;
  for (const auto& p : at) m[p] = s;
  return m;
}

struct Case {
  std::string name;
  VectorShape shape;
  PixelMap expected;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"no curves", shapeOf({}, true, true), {}});
  out.push_back({"only an empty curve", shapeOf({VectorCurve{}}, true, true), {}});
  out.push_back({"square fill", shapeOf({rectangle(2, 2, 6, 6)}, true, false), squareFill()});
  out.push_back({"square fill and outline", shapeOf({rectangle(2, 2, 6, 6)}, true, true),
                 squareOutlined(kFill, kStroke)});
  {
    VectorShape s = shapeOf({rectangle(2, 2, 6, 6)}, true, true);
    s.strokeWidth = 5.0f;
    out.push_back({"stroke width is not drawn", s, squareOutlined(kFill, kStroke)});
  }
  {
    // An open curve is closed for filling.
    VectorShape s = shapeOf({polyline({{2, 2}, {6, 2}, {6, 6}, {2, 6}}, false)}, true, false);
    out.push_back({"open curve fills closed", s, squareFill()});
  }
  {
    VectorShape s = shapeOf({rectangle(2, 2, 6, 6)}, true, false);
    s.fillColor.a = 0.5;  // 127.5 -> 127
    PixelMap m;
    put(m, 2, 2, 5, 5, {51, 102, 153, 127});
    out.push_back({"half-transparent fill keeps its alpha", s, m});
  }
  {
    VectorShape s = shapeOf({rectangle(2, 2, 6, 6)}, true, true);
    s.opacity = 0.5f;
    out.push_back({"opacity halves fill and outline", s,
                   squareOutlined({51, 102, 153, 127}, {255, 127, 0, 127})});
  }
  out.push_back({"stroke-only polyline drops the corner",
                 shapeOf({polyline({{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 3.5f}}, false)}, false,
                         true),
                 pixels({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {3, 3}}, kStroke)});
  {
    VectorShape s =
        shapeOf({polyline({{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 3.5f}}, false)}, false, true);
    s.opacity = 0.5f;
    out.push_back({"stroke-only ignores opacity", s,
                   pixels({{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {3, 3}}, kStroke)});
  }
  out.push_back({"stroke-only single node", shapeOf({polyline({{4.7f, 3.2f}}, false)}, false, true),
                 pixels({{4, 3}}, kStroke)});
  // Lines are listed from their left (or top) end, so the bottom side comes
  // right to left as (1, 3) .. (4, 3): the corner (4, 1) is dropped, (4, 3)
  // is not.
  out.push_back({"closed stroke-only rectangle",
                 shapeOf({rectangle(1.5f, 1.5f, 4.5f, 3.5f)}, false, true),
                 pixels({{1, 1}, {2, 1}, {3, 1}, {4, 2}, {4, 3}, {3, 3}, {2, 3}, {1, 3}, {1, 2}},
                        kStroke)});
  {
    // Coverage 0.3 at most: no pixel is set, so the stroke becomes one pixel
    // at the last node, truncated.
    VectorShape s = shapeOf({polyline({{1, 4}, {7, 4}, {7, 4.3f}, {2.6f, 4.3f}}, true)}, true,
                            true);
    out.push_back({"too thin: one pixel at the last node", s, pixels({{2, 4}}, kStroke)});
    s.opacity = 0.5f;
    out.push_back({"the lone pixel takes the opacity", s, pixels({{2, 4}}, {255, 127, 0, 127})});
    s.curves.push_back(VectorCurve{});
    s.opacity = 1.0f;
    out.push_back({"an empty last curve is passed over", s, pixels({{2, 4}}, kStroke)});
    s.hasStroke = false;
    out.push_back({"too thin without stroke draws nothing", s, {}});
  }
  {
    VectorShape s = shapeOf({rectangle(2, 2, 6, 6)}, true, true);
    s.fillColor.a = 0.0;
    out.push_back({"transparent fill: one pixel at the last node", s, pixels({{2, 6}}, kStroke)});
  }
  out.push_back({"neither fill nor stroke", shapeOf({rectangle(2, 2, 6, 6)}, false, false), {}});
  {
    // Two squares of the same winding: even-odd leaves the inner one open.
    VectorShape s = shapeOf({rectangle(1, 1, 9, 9), rectangle(3, 3, 7, 7)}, true, false);
    PixelMap ring;
    put(ring, 1, 1, 8, 8, kFill);
    for (int y = 3; y <= 6; ++y)
      for (int x = 3; x <= 6; ++x) ring.erase({x, y});
    out.push_back({"even-odd fill rule", s, ring});
    s.fillRule = 0;
    PixelMap full;
    put(full, 1, 1, 8, 8, kFill);
    out.push_back({"non-zero fill rule", s, full});
  }
  return out;
}

TEST(VectorShapeRasterizer, DrawsTheListedPixels) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render(c.shape), c.expected);
  }
}

bool adjacent8(const std::pair<int, int>& a, const std::pair<int, int>& b) {
  return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
}

TEST(VectorShapeRasterizer, CurvedStrokeIsOnePixelThinAndConnected) {
  // A quarter arc from (1.5, 1.5) to (14.5, 14.5), bulging to the upper right.
  VectorCurve arc;
  VectorNode a = node(1.5f, 1.5f), b = node(14.5f, 14.5f);
  a.outHandle = {8.5f, 1.5f};
  b.inHandle = {14.5f, 8.5f};
  arc.nodes = {a, b};
  const PixelMap drawn = render(shapeOf({arc}, false, true), 16, 16);
  ASSERT_TRUE(drawn.count({1, 1}));
  ASSERT_TRUE(drawn.count({14, 14}));
  std::set<std::pair<int, int>> set;
  for (const auto& p : drawn) {
    EXPECT_EQ(p.second, kStroke);
    set.insert(p.first);
  }
  // Connected through 8-neighbours, and no pixel has both a horizontal and a
  // vertical neighbour (the inside pixel of an L step).
  std::set<std::pair<int, int>> reached{{1, 1}}, frontier{{1, 1}};
  while (!frontier.empty()) {
    std::set<std::pair<int, int>> next;
    for (const auto& p : frontier)
      for (const auto& q : set)
        if (!reached.count(q) && adjacent8(p, q)) next.insert(q);
    reached.insert(next.begin(), next.end());
    frontier = next;
  }
  EXPECT_EQ(reached, set);
  for (const auto& p : set) {
    const bool h = set.count({p.first - 1, p.second}) || set.count({p.first + 1, p.second});
    const bool v = set.count({p.first, p.second - 1}) || set.count({p.first, p.second + 1});
    EXPECT_FALSE(h && v) << p.first << "," << p.second;
  }
  // The arc keeps to the upper right of the diagonal.
  for (const auto& p : set) EXPECT_GE(p.first, p.second);
}

TEST(VectorShapeRasterizer, StrokeOnlyCompositesOnlyItsPixels) {
  // Over a half-transparent target: pixels off the stroke keep their values,
  // stroke pixels get one coat, also where two curves cross.
  const Samples under{10, 20, 30, 128};
  for (double strokeAlpha : {1.0, 0.5}) {
    SCOPED_TRACE(strokeAlpha);
    IntImage image = qbtest::filledImage(8, 8, qbtest::RGBA, qbtest::D8, under);
    VectorShape s = shapeOf({polyline({{0.5f, 3.5f}, {7.5f, 3.5f}}, false),
                             polyline({{3.5f, 0.5f}, {3.5f, 7.5f}}, false)},
                            false, true);
    s.strokeColor.a = strokeAlpha;
    rasterizeVectorShape(&image, {s});
    uint8_t coat[4] = {10, 20, 30, 128};
    const uint8_t stroke[4] = {255, 127, 0, static_cast<uint8_t>(strokeAlpha * 255.0)};
    qb::standardOverPixel<qb::StandardRGBA8Traits>(coat, stroke);
    const Samples coated(coat, coat + 4);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(qbtest::samplesAt(image, x, y), x == 3 || y == 3 ? coated : under)
            << x << "," << y;
  }
}

TEST(VectorShapeRasterizer, FaintFillLeavesTheRestUntouched) {
  // Fill alpha 1.5 / 255: half of it truncates to 0, and zero coverage must
  // still set nothing.
  const IntImage before = qbtest::patternImage(10, 10, qbtest::RGBA, qbtest::D8);
  for (bool stroked : {false, true}) {
    IntImage image = before;
    VectorShape s = shapeOf({rectangle(2, 2, 6, 6)}, true, stroked);
    s.fillColor.a = 1.5 / 255.0;
    rasterizeVectorShape(&image, {s});
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        if (x >= 1 && x <= 6 && y >= 1 && y <= 6) continue;
        EXPECT_EQ(qbtest::samplesAt(image, x, y), qbtest::samplesAt(before, x, y))
            << x << "," << y;
      }
  }
}

TEST(VectorShapeRasterizer, ShapesCompositeInListOrderOverTheTarget) {
  IntImage image = qbtest::filledImage(10, 10, qbtest::RGBA, qbtest::D8, {0, 0, 255, 255});
  VectorShape first = shapeOf({rectangle(2, 2, 6, 6)}, true, false);
  VectorShape second = shapeOf({rectangle(4, 4, 8, 8)}, true, false);
  second.fillColor = DoubleColor(1.0, 1.0, 1.0, 0.5);
  rasterizeVectorShape(&image, {first, second});
  uint8_t over[4] = {51, 102, 153, 255};
  const uint8_t white[4] = {255, 255, 255, 127};
  qb::standardOverPixel<qb::StandardRGBA8Traits>(over, white);
  uint8_t overBlue[4] = {0, 0, 255, 255};
  qb::standardOverPixel<qb::StandardRGBA8Traits>(overBlue, white);
  EXPECT_EQ(qbtest::samplesAt(image, 0, 0), (Samples{0, 0, 255, 255}));
  EXPECT_EQ(qbtest::samplesAt(image, 2, 2), kFill);
  EXPECT_EQ(qbtest::samplesAt(image, 5, 5), Samples(over, over + 4));
  EXPECT_EQ(qbtest::samplesAt(image, 7, 7), Samples(overBlue, overBlue + 4));
}

TEST(VectorShapeRasterizer, OtherTargetsEndAsRgba8WithTheDrawing) {
  for (int format : {qbtest::RGB, qbtest::RGBA, qbtest::MONO}) {
    for (int depth : {qbtest::D8, qbtest::D16}) {
      if (format == qbtest::RGBA && depth == qbtest::D8) continue;
      SCOPED_TRACE(testing::Message() << "format " << format << " depth " << depth);
      IntImage image = qbtest::patternImage(10, 10, format, depth);
      IntImage expected(10, 10, qbtest::RGBA, qbtest::D8);
      expected.copyFrom(image, false, false);
      rasterizeVectorShape(&image, {shapeOf({rectangle(2, 2, 6, 6)}, true, false)});
      EXPECT_EQ(image.pixelFormat, qbtest::RGBA);
      EXPECT_EQ(image.bitDepth, qbtest::D8);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
          const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
          EXPECT_EQ(qbtest::samplesAt(image, x, y),
                    inside ? kFill : qbtest::samplesAt(expected, x, y));
        }
    }
  }
}

TEST(VectorShapeRasterizer, PartlyOutsideShapesAreClipped) {
  // A square hanging over the top-left corner and a stroke running off the
  // right edge.
  PixelMap expected;
  put(expected, 0, 0, 2, 2, kFill);
  put(expected, 3, 0, 3, 2, kStroke);
  put(expected, 0, 3, 2, 3, kStroke);
  EXPECT_EQ(render(shapeOf({rectangle(-5, -5, 3, 3)}, true, true), 10, 10), expected);
  EXPECT_EQ(render(shapeOf({polyline({{6.5f, 2.5f}, {20.5f, 2.5f}}, false)}, false, true), 10, 10),
            pixels({{6, 2}, {7, 2}, {8, 2}, {9, 2}}, kStroke));
}

TEST(VectorShapeRasterizer, HugeAndNonFiniteCoordinatesStayBounded) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A horizontal line across the image from far outside on both sides still
  // draws its row; the curve with a NaN node is skipped.
  VectorShape line = shapeOf({polyline({{-1e30f, 5.5f}, {1e30f, 5.5f}}, false),
                              polyline({{nan, 1.0f}, {4.0f, 4.0f}}, false)},
                             false, true);
  PixelMap row;
  put(row, 0, 5, 9, 5, kStroke);
  EXPECT_EQ(render(line), row);

  // Filled and stroked squares far larger than the image cover all of it.
  PixelMap all;
  put(all, 0, 0, 9, 9, kFill);
  EXPECT_EQ(render(shapeOf({rectangle(-1e30f, -1e30f, 1e30f, 1e30f)}, true, true)), all);

  // Curved segments with huge handles, infinities and a huge scale through a
  // matrix: nothing to assert but that they finish, inside the image.
  VectorCurve wild;
  VectorNode a = node(-1e30f, 1e30f), b = node(1e30f, -1e30f), c = node(5, 5);
  a.outHandle = {1e30f, 1e30f};
  b.inHandle = {-1e30f, -1e30f};
  c.inHandle = {3e38f, -3e38f};
  wild.nodes = {a, b, c};
  wild.isClosed = true;
  for (bool filled : {false, true}) {
    IntImage image = transparent(10, 10);
    rasterizeVectorShape(&image, {shapeOf({wild, polyline({{inf, 0}, {0, -inf}}, true)}, filled,
                                          true)});
    EXPECT_EQ(image.width, 10);
  }
  FrameImageDataVector frame(shapeOf({rectangle(2, 2, 6, 6), wild}, true, true));
  MatrixOld huge;
  huge.m[0] = huge.m[5] = 1e30f;
  for (bool filled : {false, true}) {
    frame.shape.isFilled = filled;
    IntImage image = transparent(10, 10);
    frame.draw(&image, &huge);
    EXPECT_EQ(image.height, 10);
  }
}

}  // namespace
