/*
 * Checks the two RGBA 8-bit painters on PaintBrushBasic: the seed flood fill (fillColorRGBA8) and
 * the point or segment painter (fillConvexRasterPixelsRGBA8). It checks exact bytes, the boxes
 * they return, how a MatrixOld maps points, and out-of-range or non-finite input. It also compares
 * both painters with referenceFloodFill and referenceSegments over many seeded random images. The
 * helpers build brushes, point lists and random images, and compare pixels by their raw four
 * bytes. The last tests compare the circle outline walk (getCirclePixels, forEachCirclePixel) with
 * a listed version of the same walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "interface/canvas/PaintBrushBasic.h"
#include "std_core/IntImageDrawing.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"
#include "support/PaintBrushReference.h"

using namespace qbtest;

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// All four bytes are zero, so every pixel is transparent. Tests use this as the untouched baseline
// when they count painted pixels.
IntImage clearImage(int w, int h) { return filledImage(w, h, RGBA, D8, {0, 0, 0, 0}); }

// Colour channels are given in byte units (for example 255 for full alpha), not fractions. The
// painters truncate them to bytes.
PaintBrushBasic brushOf(float r, float g, float b, float a, float radius, int type) {
  PaintBrushBasic brush;
  brush.color[0] = r;
  brush.color[1] = g;
  brush.color[2] = b;
  brush.color[3] = a;
  brush.radius = radius;
  brush.type = type;
  return brush;
}

// Keeps the order of the list, because the painters treat consecutive points as the ends of
// segments.
GrowArray<FloatPoint> pointsOf(std::initializer_list<FloatPoint> list) {
  GrowArray<FloatPoint> points;
  for (const FloatPoint& p : list) points.add(p);
  return points;
}

// The widget tests record a full stack for every allocation, so the loops
// over pixels below read bytes in place rather than building sample lists.

bool samePixel(const IntImage& a, const IntImage& b, int x, int y) {
  // Reads the same offset in both images, so both must share size and layout. The tests only pass
  // RGBA 8-bit images of equal size.
  return std::memcmp(a.data + a.sampleOffset(x, y), b.data + b.sampleOffset(x, y), 4) == 0;
}

// Pixels whose four bytes differ between the images.
PixelSet changedPixels(const IntImage& before, const IntImage& after) {
  // Walks `before`'s size, so `after` must be at least as large. The set is ordered by x and then
  // y, which lets tests compare it with a hand-written expected set.
  PixelSet out;
  for (int y = 0; y < before.height; ++y)
    for (int x = 0; x < before.width; ++x)
      if (!samePixel(before, after, x, y)) out.insert({x, y});
  return out;
}

// The box around them.
IntImage::Bounds changedBox(const IntImage& before, const IntImage& after) {
  // Gives the tight box of all differing pixels. The tests compare it with the painter's returned
  // box, so an unchanged image must yield the same empty box the painter returns.
  return boxWhere(before.width, before.height,
                  [&](int x, int y) { return !samePixel(before, after, x, y); });
}

// Random bytes, a quarter of the alphas 0 and a quarter 255.
IntImage randomPixels(int w, int h, unsigned seed) {
  // The same seed always rebuilds the same image, which lets a failing round be reproduced.
  IntImage img(w, h, RGBA, D8);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < size_t(w) * size_t(h) * 4; i += 4) {
    const uint32_t v = rng();
    img.data[i] = uint8_t(v);
    img.data[i + 1] = uint8_t(v >> 8);
    img.data[i + 2] = uint8_t(v >> 16);
    // The top two bits of v pick the alpha. 0 gives alpha 0, 1 gives 255, and 2 or 3 draw a fresh
    // byte. So the erase and masked paths meet fully transparent, fully opaque and partial alphas.
    const int kind = int(v >> 30);
    img.data[i + 3] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(rng());
  }
  return img;
}

bool boxHolds(const IntImage::Bounds& outer, const IntImage::Bounds& inner) {
  // An empty inner box counts as held by any outer box, because a stroke that changes nothing may
  // still report a box. Only the width is checked for emptiness.
  if (inner.width == 0) return true;
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Only the two diagonal scale entries are set. As the later tests use it, 0.25 maps document (20,
// 4) to image (5, 1), and a brush radius of 8 to 2.
MatrixOld scaleMatrix(float s) {
  MatrixOld m;
  m.m[0] = s;
  m.m[5] = s;
  return m;
}

// ---- flood fill ---------------------------------------------------------------

TEST(PaintBrushBasicFill, NothingWhenTheSeedAlreadyHasTheColourOrBothAreTransparent) {
  // Colours are truncated to bytes before comparing, so 10.9, 20.5, 30.2, 255.7 become the seed's
  // own 10, 20, 30, 255 and nothing changes. A transparent colour on a transparent seed is also a
  // no-op, even when the RGB bytes differ.
  struct Case {
    const char* name;
    Samples seed;
    float colour[4];
  };
  const Case cases[] = {
      {"same colour", {10, 20, 30, 255}, {10, 20, 30, 255}},
      {"same colour from fractions", {10, 20, 30, 255}, {10.9f, 20.5f, 30.2f, 255.7f}},
      {"transparent on transparent", {10, 20, 30, 0}, {99, 98, 97, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntImage img = filledImage(6, 5, RGBA, D8, c.seed);
    const IntImage before = img;
    PaintBrushBasic brush = brushOf(c.colour[0], c.colour[1], c.colour[2], c.colour[3], 1, 0);
    // A width of 0 is the empty box that means nothing was written.
    EXPECT_EQ(brush.fillColorRGBA8(&img, nullptr, 2, 2).width, 0);
    EXPECT_TRUE(sameImage(img, before));
  }
}

TEST(PaintBrushBasicFill, TransparentSeedTakesEveryConnectedTransparentPixelAndStopsAtDiagonals) {
  // '.' transparent with varying colour bytes, '#' opaque. The right-hand
  // region touches the left one only diagonally.
  const char* rows[] = {
      "..#....",
      "..#.##.",
      "###.#..",
      "...#...",
      ".#.#...",
  };
  const int w = 7, h = 5;
  // The transparent pixels get different RGB bytes on purpose: a transparent seed must match on
  // alpha alone, or the region would break into single pixels.
  IntImage img(w, h, RGBA, D8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      setSamples(img, x, y,
                 rows[y][x] == '#' ? Samples{5, 5, 5, 255} : Samples{x * 20, y * 30, 7, 0});
  const IntImage before = img;
  // The fill still writes the brush colour with a full alpha of 255 even with BRUSH_ERASE.
  PaintBrushBasic brush = brushOf(200, 100, 50, 255, 1, BRUSH_ERASE);  // the type is ignored
  const IntImage::Bounds box = brush.fillColorRGBA8(&img, nullptr, 0, 0);
  // The top-left region is the 2 by 2 block, closed off by the '#' column at x = 2 and the '#' row
  // at y = 2.
  PixelSet expected = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  EXPECT_EQ(changedPixels(before, img), expected);
  for (const auto& [x, y] : expected) EXPECT_EQ(samplesAt(img, x, y), (Samples{200, 100, 50, 255}));
  EXPECT_EQ(box, (IntImage::Bounds{0, 0, 2, 2}));

  // From the open region on the right: everything transparent there, and
  // nothing across the diagonal at (2, 3)-(3, 2).
  img = before;
  // The seed truncates to (6, 4). The 15 pixels are the transparent cells to the right of the '#'
  // cells, counted row by row as 4 + 2 + 3 + 3 + 3.
  brush.fillColorRGBA8(&img, nullptr, 6.9f, 4.2f);
  const PixelSet filled = changedPixels(before, img);
  EXPECT_EQ(filled.size(), 15u);
  EXPECT_TRUE(filled.count({3, 0}) && filled.count({3, 2}) && filled.count({6, 4}));
  EXPECT_FALSE(filled.count({2, 3}) || filled.count({0, 3}));
}

TEST(PaintBrushBasicFill, OpaqueSeedMatchesAllFourBytesExactly) {
  // A one-byte difference in blue at (3, 0) must stop the fill. So only x = 0..2 change, and (4,
  // 0) is cut off behind it.
  IntImage img = filledImage(5, 1, RGBA, D8, {40, 40, 40, 255});
  setSamples(img, 3, 0, {40, 40, 41, 255});
  PaintBrushBasic brush = brushOf(1, 2, 3, 4, 1, 0);
  EXPECT_EQ(brush.fillColorRGBA8(&img, nullptr, 0, 0), (IntImage::Bounds{0, 0, 3, 1}));
  EXPECT_EQ(samplesAt(img, 2, 0), (Samples{1, 2, 3, 4}));
  EXPECT_EQ(samplesAt(img, 3, 0), (Samples{40, 40, 41, 255}));
  EXPECT_EQ(samplesAt(img, 4, 0), (Samples{40, 40, 40, 255}));
}

TEST(PaintBrushBasicFill, SeedIsTruncatedAndMustLieInTheImage) {
  struct Case {
    float x, y;
    bool fills;
  };
  // Truncation goes toward zero. So -0.5 and -0.999 land in column 0, while -1.0 and 8.0 fall
  // outside the 8 by 6 image, and 7.99 lands in column 7. NaN, ±1e30 and infinity must be rejected
  // rather than converted.
  const Case cases[] = {
      {-0.5f, 2, true},  {-0.999f, 0, true}, {-1.0f, 2, false}, {8.0f, 2, false},
      {7.99f, 2, true},  {3, 6.0f, false},   {3, -0.25f, true}, {3, 5.999f, true},
      {std::nanf(""), 1, false}, {1e30f, 1, false}, {-1e30f, 1, false},
      {std::numeric_limits<float>::infinity(), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    IntImage img = clearImage(8, 6);
    PaintBrushBasic brush = brushOf(9, 9, 9, 9, 1, 0);
    const IntImage::Bounds box = brush.fillColorRGBA8(&img, nullptr, c.x, c.y);
    const IntImage::Bounds whole = {0, 0, 8, 6};
    // The image is all transparent, so any seed inside it reaches every pixel and the box is the
    // whole image.
    EXPECT_EQ(box, c.fills ? whole : IntImage::Bounds());
    EXPECT_EQ(samplesAt(img, 4, 3)[3], c.fills ? 9 : 0);
  }
}

TEST(PaintBrushBasicFill, MatrixMapsTheSeed) {
  // Two regions split by an opaque column at x = 4; the document point
  // (20, 4) lands on image pixel (5, 1) at a quarter of the size.
  IntImage img = clearImage(8, 4);
  for (int y = 0; y < 4; ++y) setSamples(img, 4, y, {0, 0, 0, 255});
  const IntImage before = img;
  const MatrixOld quarter = scaleMatrix(0.25f);
  PaintBrushBasic brush = brushOf(255, 0, 0, 255, 1, 0);
  // The seed lands at (5, 1), right of the opaque column. So only columns 5..7 fill: 3 columns by
  // 4 rows is 12 pixels.
  EXPECT_EQ(brush.fillColorRGBA8(&img, &quarter, 20, 4), (IntImage::Bounds{5, 0, 3, 4}));
  EXPECT_EQ(changedPixels(before, img).size(), 12u);
  EXPECT_EQ(samplesAt(img, 3, 0), (Samples{0, 0, 0, 0}));
}

TEST(PaintBrushBasic, MatrixAddsTheTranslationFirst) {
  // (0.3 + 0.1 x 1.3) + 1.7 x 2.1 is 4 in floats; adding the translation last
  // gives 3.99999976, one column to the left.
  MatrixOld m;
  m.m[12] = 0.3f;
  m.m[0] = 0.1f;
  m.m[4] = 1.7f;
  m.m[1] = m.m[5] = 0.0f;
  EXPECT_EQ(brushPointInImage(&m, 1.3f, 2.1f).x, 4.0f);
  EXPECT_LT(m.mapPoint(1.3f, 2.1f, 0.0f).x, 4.0f);

  IntImage img = clearImage(6, 1);
  setSamples(img, 3, 0, {0, 0, 0, 255});
  // Column 3 is opaque, and the red colour differs from it. A seed truncated to 3 would repaint
  // that pixel, while a seed at 4 fills only columns 4 and 5.
  PaintBrushBasic brush = brushOf(255, 0, 0, 255, 0.5f, 0);
  EXPECT_EQ(brush.fillColorRGBA8(&img, &m, 1.3f, 2.1f), (IntImage::Bounds{4, 0, 2, 1}));
  EXPECT_EQ(samplesAt(img, 3, 0), (Samples{0, 0, 0, 255}));

  img = clearImage(6, 1);
  const GrowArray<FloatPoint> dab = pointsOf({{1.3f, 2.1f}});
  // With radius 0.5 the dab covers exactly the one pixel it maps to, so the box shows which column
  // the mapping chose.
  EXPECT_EQ(brush.fillConvexRasterPixelsRGBA8(&img, &dab, &m), (IntImage::Bounds{4, 0, 1, 1}));
}

TEST(PaintBrushBasicFill, MatchesThePlainWalk) {
  // Random images of few colours make ragged regions; every seed, with and
  // without a transparent seed colour, gives the plain walk's bytes.
  std::mt19937 rng(52);
  for (int round = 0; round < 300; ++round) {
    const int w = 1 + int(rng() % 23), h = 1 + int(rng() % 17);
    IntImage img(w, h, RGBA, D8);
    // Two of the colours are transparent with different RGB bytes, so transparent matching by
    // alpha is exercised. When k equals the seed pixel's colour, the no-op path runs.
    const Samples colours[] = {{0, 0, 0, 0}, {9, 9, 9, 0}, {200, 1, 2, 255}, {7, 7, 7, 128}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) setSamples(img, x, y, colours[rng() % 4]);
    const Samples& k = colours[rng() % 4];
    ReferenceBrush ref;
    // Adding 0.5 keeps each byte the same after truncation, so the colour is still exactly k.
    for (int i = 0; i < 4; ++i) ref.color[i] = float(k[i]) + 0.5f;
    PaintBrushBasic brush = brushOf(ref.color[0], ref.color[1], ref.color[2], ref.color[3], 1, 0);
    // The seed x runs from -0.75 to w + 0.25. -0.75 truncates into column 0, while w + 0.25 lies
    // just past the right edge. y works the same way.
    const float x = float(int(rng() % unsigned(w + 2)) - 1) + 0.25f;
    const float y = float(int(rng() % unsigned(h + 2)) - 1) + 0.25f;
    IntImage expected = img;
    referenceFloodFill(ref, &expected, nullptr, x, y);
    const IntImage before = img;
    const IntImage::Bounds box = brush.fillColorRGBA8(&img, nullptr, x, y);
    ASSERT_TRUE(sameImage(img, expected)) << "round " << round;
    // For the fill, the returned box must equal the changed area exactly, not merely contain it.
    EXPECT_EQ(box, changedBox(before, img)) << "round " << round;
  }
}

// ---- segments -----------------------------------------------------------------

TEST(PaintBrushBasicSegment, DabSizes) {
  struct Case {
    float radius;
    std::vector<Pixel> corners;  // expected pixels given as rows of the dab
    size_t count;
    IntImage::Bounds box;
  };
  const Case cases[] = {
      {2.5f, {}, 21, {8, 8, 5, 5}},
      {1.5f, {}, 9, {9, 9, 3, 3}},
      {1.0f, {}, 1, {10, 10, 1, 1}},
      {0.3f, {}, 1, {10, 10, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    IntImage img = clearImage(21, 21);
    PaintBrushBasic brush = brushOf(10, 20, 30, 255, c.radius, 0);
    const GrowArray<FloatPoint> dab = pointsOf({{10.7f, 10.2f}});
    const IntImage::Bounds box = brush.fillConvexRasterPixelsRGBA8(&img, &dab, nullptr);
    const PixelSet painted = changedPixels(clearImage(21, 21), img);
    EXPECT_EQ(painted.size(), c.count);
    EXPECT_EQ(box, c.box);
    EXPECT_EQ(changedBox(clearImage(21, 21), img), c.box);
    if (c.count == 21) {  // the 5 x 5 square without its corners
      for (const Pixel& corner : {Pixel{8, 8}, Pixel{12, 8}, Pixel{8, 12}, Pixel{12, 12}})
        EXPECT_FALSE(painted.count(corner));
    }
    for (const auto& [x, y] : painted) EXPECT_EQ(samplesAt(img, x, y), (Samples{10, 20, 30, 255}));
  }
}

TEST(PaintBrushBasicSegment, HorizontalCapsuleRows) {
  IntImage img = clearImage(32, 24);
  PaintBrushBasic brush = brushOf(255, 0, 0, 255, 3, 0);
  const GrowArray<FloatPoint> segment = pointsOf({{10, 10}, {20, 10}});
  const IntImage::Bounds box = brush.fillConvexRasterPixelsRGBA8(&img, &segment, nullptr);
  // Rows 9 to 11 span 17 pixels each, rows 8 and 12 span 15, and rows 7 and 13 span 13. That is
  // 3·17 + 2·15 + 2·13 = 107 pixels. The caps reach 3 pixels beyond each end.
  PixelSet expected;
  auto row = [&](int y, int from, int to) {
    for (int x = from; x <= to; ++x) expected.insert({x, y});
  };
  for (int y : {9, 10, 11}) row(y, 7, 23);
  for (int y : {8, 12}) row(y, 8, 22);
  for (int y : {7, 13}) row(y, 9, 21);
  ASSERT_EQ(expected.size(), 107u);
  EXPECT_EQ(changedPixels(clearImage(32, 24), img), expected);
  EXPECT_EQ(box, (IntImage::Bounds{7, 7, 17, 7}));
}

TEST(PaintBrushBasicSegment, QuarterMatrixScalesTheRadius) {
  const MatrixOld quarter = scaleMatrix(0.25f);
  IntImage viaMatrix = clearImage(24, 16);
  PaintBrushBasic brush = brushOf(0, 255, 0, 255, 8, 0);
  // Under the quarter matrix these become (5, 6) and (15, 8) with radius 2, the same stroke drawn
  // directly below.
  const GrowArray<FloatPoint> doc = pointsOf({{20, 24}, {60, 32}});
  brush.fillConvexRasterPixelsRGBA8(&viaMatrix, &doc, &quarter);

  IntImage direct = clearImage(24, 16);
  brush.radius = 2;
  const GrowArray<FloatPoint> image = pointsOf({{5, 6}, {15, 8}});
  brush.fillConvexRasterPixelsRGBA8(&direct, &image, nullptr);
  EXPECT_TRUE(sameImage(viaMatrix, direct));
  // This guards against both images being equal only because both stayed empty.
  EXPECT_GT(changedPixels(clearImage(24, 16), direct).size(), 40u);
}

TEST(PaintBrushBasicSegment, EraseClearsTheOutlineAndKeepsInteriorColour) {
  IntImage img = filledImage(16, 16, RGBA, D8, {100, 150, 200, 255});
  PaintBrushBasic brush = brushOf(1, 2, 3, 4, 4, BRUSH_ERASE);
  const GrowArray<FloatPoint> dab = pointsOf({{8, 8}});
  brush.fillConvexRasterPixelsRGBA8(&img, &dab, nullptr);
  std::vector<int> ring;
  // `ring` holds flat x, y pairs of the radius-4 outline around (8, 8).
  getCirclePixels(8, 8, 4, ring);
  PixelSet outline;
  for (size_t i = 0; i < ring.size(); i += 2) outline.insert({ring[i], ring[i + 1]});
  int interior = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const Samples s = samplesAt(img, x, y);
      if (outline.count({x, y})) {
        EXPECT_EQ(s, (Samples{0, 0, 0, 0})) << x << "," << y;
      } else if (std::abs(x - 8) <= 4 && std::abs(y - 8) <= 4 && s[3] == 0) {
        EXPECT_EQ(s, (Samples{100, 150, 200, 0})) << x << "," << y;
        ++interior;
      } else {
        EXPECT_EQ(s, (Samples{100, 150, 200, 255})) << x << "," << y;
      }
    }
  EXPECT_GT(interior, 20);

  // One-pixel lines clear all four bytes.
  IntImage line = filledImage(8, 3, RGBA, D8, {100, 150, 200, 255});
  const GrowArray<FloatPoint> across = pointsOf({{0, 1}, {7, 1}});
  // With radius 1 the line is one pixel wide, along row 1 only, so row 0 stays untouched.
  brush.radius = 1;
  brush.fillConvexRasterPixelsRGBA8(&line, &across, nullptr);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(samplesAt(line, x, 1), (Samples{0, 0, 0, 0}));
  EXPECT_EQ(samplesAt(line, 3, 0), (Samples{100, 150, 200, 255}));
}

TEST(PaintBrushBasicSegment, MaskedNeverChangesAlpha) {
  // Radius 50 covers the whole 20 by 20 image. Radius 0.5 gives thin lines through the three
  // points.
  for (float radius : {0.5f, 3.0f, 50.0f}) {
    SCOPED_TRACE(radius);
    IntImage img = randomPixels(20, 20, 9);
    const IntImage before = img;
    PaintBrushBasic brush = brushOf(7, 8, 9, 10, radius, BRUSH_MASKED);
    const GrowArray<FloatPoint> stroke = pointsOf({{2, 3}, {17, 12}, {5, 18}});
    brush.fillConvexRasterPixelsRGBA8(&img, &stroke, nullptr);
    int recoloured = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const Samples a = samplesAt(before, x, y), b = samplesAt(img, x, y);
        EXPECT_EQ(a[3], b[3]);
        if (a != b) {
          // A repainted pixel takes the brush RGB but keeps its own alpha. This includes pixels
          // whose alpha is 0 or partial.
          EXPECT_EQ(b, (Samples{7, 8, 9, a[3]}));
          ++recoloured;
        }
      }
    EXPECT_GT(recoloured, 10);
  }
}

TEST(PaintBrushBasicSegment, OutsideSegmentsChangeNothing) {
  const GrowArray<FloatPoint> cases[] = {
      pointsOf({{-30, 5}, {-10, 8}}),  // left of the image, radius 5 short of it
      pointsOf({{5, 40}}),
      pointsOf({{-100, -100}, {-100, 200}}),
  };
  for (const auto& points : cases) {
    for (float radius : {0.5f, 5.0f}) {
      IntImage img = randomPixels(16, 16, 3);
      const IntImage before = img;
      PaintBrushBasic brush = brushOf(1, 2, 3, 255, radius, 0);
      EXPECT_EQ(brush.fillConvexRasterPixelsRGBA8(&img, &points, nullptr), IntImage::Bounds{});
      EXPECT_TRUE(sameImage(img, before));
    }
  }
  // An empty list and an unknown type paint nothing either.
  IntImage img = randomPixels(16, 16, 3);
  const IntImage before = img;
  PaintBrushBasic brush = brushOf(1, 2, 3, 255, 4, 0);
  const GrowArray<FloatPoint> none;
  brush.fillConvexRasterPixelsRGBA8(&img, &none, nullptr);
  // 3 is not one of the brush types these tests use, so the dab must leave the image as it is.
  brush.type = 3;
  const GrowArray<FloatPoint> dab = pointsOf({{8, 8}});
  brush.fillConvexRasterPixelsRGBA8(&img, &dab, nullptr);
  EXPECT_TRUE(sameImage(img, before));
}

TEST(PaintBrushBasicSegment, ColourBytesAreTruncatedModulo256) {
  struct Case {
    float in;
    int out;
  };
  // These values pin brushColorByte. In-range values truncate, 256 wraps to 0 and -1 wraps to 255,
  // and -0.9 truncates to 0. NaN, the infinities and 3e9 map to the bytes given here.
  const Case cases[] = {{254.9f, 254}, {256.0f, 0}, {-1.0f, 255}, {-0.9f, 0}, {511.5f, 255},
                        {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 255},
                        {-std::numeric_limits<float>::infinity(), 0}, {3e9f, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(brushColorByte(c.in), c.out);
    IntImage img = clearImage(3, 3);
    PaintBrushBasic brush = brushOf(c.in, 1, 2, 255, 1, 0);
    const GrowArray<FloatPoint> dab = pointsOf({{1, 1}});
    // The same value also goes through a one-pixel dab, so the painter must use this same
    // conversion.
    brush.fillConvexRasterPixelsRGBA8(&img, &dab, nullptr);
    EXPECT_EQ(samplesAt(img, 1, 1), (Samples{c.out, 1, 2, 255}));
  }
}

TEST(PaintBrushBasicDeathTest, OtherFormatsStop) {
  // Each painter asserts an RGBA 8-bit image. A 16-bit RGBA image stops the fill, and an 8-bit RGB
  // image stops the segment painter, each with its own assertion text.
  PaintBrushBasic brush;
  IntImage rgb(4, 4, RGB, D8);
  IntImage wide(4, 4, RGBA, D16);
  const GrowArray<FloatPoint> dab = pointsOf({{1, 1}});
  EXPECT_DEATH(brush.fillColorRGBA8(&wide, nullptr, 1, 1),
               literalRegex("Assertion failed: (getPixelFormat() == IntImage::INT_IMG_RGBA && "
                            "getBitDepth() == IntImage::INT_IMG_8)"));
  EXPECT_DEATH(brush.fillConvexRasterPixelsRGBA8(&rgb, &dab, nullptr),
               literalRegex("Assertion failed: (img->getPixelFormat() == IntImage::INT_IMG_RGBA "
                            "&& img->getBitDepth() == IntImage::INT_IMG_8)"));
}

// A random polyline with the matrix it is painted through.
struct RandomStroke {
  std::vector<ReferencePoint> points;
  bool hasMatrix = false;
  MatrixOld matrix;
  ReferenceBrush brush;
};

RandomStroke randomStroke(std::mt19937& rng, int w, int h) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  RandomStroke s;
  // One point means a single dab. Points can fall up to 20 pixels outside each edge, so clipping
  // is exercised.
  const int n = 1 + int(rng() % 4);
  for (int i = 0; i < n; ++i)
    s.points.push_back({-20.0f + unit(rng) * float(w + 40), -20.0f + unit(rng) * float(h + 40)});
  const int kind = int(rng() % 10);
  // 70% of strokes get radius 0.3 to 40, 20% get 0 to 1.5 (hitting the one-pixel sizes), and 10%
  // get 40 to 140, wider than most images.
  s.brush.radius = kind < 7 ? 0.3f + unit(rng) * 39.7f : (kind < 9 ? unit(rng) * 1.5f
                                                                      : 40.0f + unit(rng) * 100.0f);
  s.brush.type = int(rng() % 3);
  for (float& c : s.brush.color) c = unit(rng) * 255.0f;
  s.hasMatrix = rng() % 2 == 0;
  if (s.hasMatrix) {
    // A rotation and scale of a layer, its inverse, or a matrix with depth.
    const float a = unit(rng) * 6.2831853f;
    const float scale = 0.25f + unit(rng) * 1.75f;
    s.matrix.m[0] = scale * std::cos(a);
    s.matrix.m[1] = scale * std::sin(a);
    s.matrix.m[4] = -scale * std::sin(a);
    s.matrix.m[5] = scale * std::cos(a);
    // The translation moves by up to half the image each way. In a quarter of the matrix cases,
    // the entries m[2], m[6] and m[14] are also set, so the mapping has depth terms.
    s.matrix.m[12] = unit(rng) * float(w) - float(w) / 2;
    s.matrix.m[13] = unit(rng) * float(h) - float(h) / 2;
    if (rng() % 4 == 0) {
      s.matrix.m[2] = unit(rng) * 4.0f - 2.0f;
      s.matrix.m[6] = unit(rng) * 4.0f - 2.0f;
      s.matrix.m[14] = unit(rng) * 10.0f;
    }
  }
  return s;
}

TEST(PaintBrushBasicSegment, MatchesThePlainTranscription) {
  std::mt19937 rng(5252);
  PaintBrushBasic brush;  // one brush, so its kept scratch is exercised too
  for (int round = 0; round < 4000; ++round) {
    const int w = 4 + int(rng() % 29), h = 4 + int(rng() % 23);
    const RandomStroke s = randomStroke(rng, w, h);
    IntImage img = randomPixels(w, h, unsigned(round));
    IntImage expected = img;
    const MatrixOld* m = s.hasMatrix ? &s.matrix : nullptr;
    // The reference paints a copy, so `img` and `expected` start from identical bytes.
    referenceSegments(s.brush, &expected, s.points, m);
    GrowArray<FloatPoint> points;
    for (const ReferencePoint& p : s.points) points.add({p.x, p.y});
    std::copy(s.brush.color, s.brush.color + 4, brush.color);
    brush.radius = s.brush.radius;
    brush.type = s.brush.type;
    const IntImage before = img;
    const IntImage::Bounds box = brush.fillConvexRasterPixelsRGBA8(&img, &points, m);
    ASSERT_TRUE(sameImage(img, expected))
        << "round " << round << " radius " << s.brush.radius << " type " << s.brush.type
        << " points " << s.points.size() << " matrix " << s.hasMatrix;
    // Unlike the fill test, the returned box only has to hold every changed pixel and lie within
    // the image; it may be larger than the change.
    EXPECT_TRUE(boxHolds(box, changedBox(before, img))) << "round " << round;
    EXPECT_TRUE(boxHolds({0, 0, w, h}, box)) << "round " << round;
  }
}

TEST(PaintBrushBasicSegment, HugeDabWritesTheWholeImageByTheInteriorRule) {
  for (int type : {BRUSH_PAINT, BRUSH_ERASE, BRUSH_MASKED}) {
    SCOPED_TRACE(type);
    IntImage img = randomPixels(37, 23, 11);
    IntImage expected = img;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) {
        Samples s = samplesAt(expected, x, y);
        // Paint writes all four bytes. Erase zeroes only alpha and keeps the RGB. Masked writes
        // the RGB and keeps each pixel's alpha.
        if (type == BRUSH_PAINT) s = {12, 34, 56, 78};
        if (type == BRUSH_ERASE) s[3] = 0;
        if (type == BRUSH_MASKED) s = {12, 34, 56, s[3]};
        setSamples(expected, x, y, s);
      }
    PaintBrushBasic brush = brushOf(12, 34, 56, 78, 1e6f, type);
    const GrowArray<FloatPoint> dab = pointsOf({{18, 11}});
    EXPECT_EQ(brush.fillConvexRasterPixelsRGBA8(&img, &dab, nullptr),
              (IntImage::Bounds{0, 0, 37, 23}));
    EXPECT_TRUE(sameImage(img, expected));
  }
}

TEST(PaintBrushBasicSegment, NonFiniteAndHugeInputsFinishAtOnce) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const float big = 1073741824.0f;  // 2^30
  struct Case {
    const char* name;
    std::vector<FloatPoint> points;
    float radius;
    bool wholeImage;
  };
  // The radius-1e6 case must take the whole-image path. In these cases, non-finite or far-off
  // input must paint nothing, and huge radii near the image must cover all of it.
  const Case cases[] = {
      {"NaN point", {{nan, 5}, {5, 5}}, 3, false},
      {"NaN radius", {{5, 5}}, nan, false},
      {"infinite radius", {{5, 5}}, inf, false},
      {"1e30 point", {{1e30f, 5}, {5, 5}}, 3, false},
      {"2^30 point, thin", {{-big, 5}, {big, 5}}, 0.5f, false},
      {"2^30 point, wide", {{-big, 5}, {big, 5}}, 40, false},
      {"2^30 radius far away", {{big * 4, 0}, {big * 4, 8}}, big, false},
      {"1e30 radius", {{5, 5}}, 1e30f, true},
      {"2^30 radius", {{3, 4}, {9, 9}}, big, true},
      {"2^30 radius from 2^25 away", {{33554432.0f, 5}, {5, 5}}, big, true},
  };
  for (int type : {BRUSH_PAINT, BRUSH_ERASE}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " type " << type);
      IntImage img = filledImage(12, 10, RGBA, D8, {9, 9, 9, 255});
      const IntImage before = img;
      PaintBrushBasic brush = brushOf(200, 0, 0, 255, c.radius, type);
      GrowArray<FloatPoint> points;
      for (const FloatPoint& p : c.points) points.add(p);
      const auto start = std::chrono::steady_clock::now();
      const IntImage::Bounds box = brush.fillConvexRasterPixelsRGBA8(&img, &points, nullptr);
      // The two-second bound catches a loop walking spans of about 2^30 pixels.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
      if (c.wholeImage) {
        EXPECT_EQ(box, (IntImage::Bounds{0, 0, 12, 10}));
        // Pixel (0, 9) is a corner, so it is only written when the whole image is covered.
        EXPECT_EQ(samplesAt(img, 0, 9)[3], type == BRUSH_ERASE ? 0 : 255);
      } else {
        EXPECT_EQ(box, IntImage::Bounds{});
        EXPECT_TRUE(sameImage(img, before));
      }
    }
  }
  // A NaN or huge matrix behaves like its mapped points.
  MatrixOld broken;
  broken.m[0] = nan;
  broken.m[5] = 1e30f;
  IntImage img = clearImage(8, 8);
  PaintBrushBasic brush = brushOf(200, 0, 0, 255, 2, 0);
  const GrowArray<FloatPoint> dab = pointsOf({{3, 3}});
  // A NaN or 1e30 scale makes the mapped point non-finite or huge. Both painters must then return
  // empty and leave the image clear.
  EXPECT_EQ(brush.fillConvexRasterPixelsRGBA8(&img, &dab, &broken), IntImage::Bounds{});
  EXPECT_EQ(brush.fillColorRGBA8(&img, &broken, 3, 3), IntImage::Bounds{});
  EXPECT_TRUE(sameImage(img, clearImage(8, 8)));
}

// ---- the circle walk ------------------------------------------------------------

// The circle list as it was built before the walk took a visitor.
std::vector<int> listedCircle(int cx, int cy, int radius) {
  std::vector<int> points;
  if (radius < -1) return points;
  int x = 0, y = radius + 1, d = 0;
  do {
    const int X = std::min(x, radius);
    const int Y = std::min(y, radius);
    const int step[16] = {cx + Y, cy + X, cx + X, cy + Y, cx - X, cy + Y, cx - Y, cy + X,
                          cx - Y, cy - X, cx - X, cy - Y, cx + X, cy - Y, cx + Y, cy - X};
    points.insert(points.end(), step, step + 16);
    int e = d;
    if (d < 1) {
      ++x;
      e = d + 2 * x + 1;
    }
    if (e > 0) {
      --y;
      d = e - 2 * y - 1;
    } else {
      d = e;
    }
  } while (y >= x);
  return points;
}

TEST(PaintBrushBasicCircle, VisitorWalkListsTheSamePointsAsBefore) {
  // Negative radii are included, so the early empty return for radii below -1 is checked, along
  // with -1 itself.
  for (int radius = -3; radius <= 400; ++radius) {
    std::vector<int> now;
    getCirclePixels(-7, 13, radius, now);
    ASSERT_EQ(now, listedCircle(-7, 13, radius)) << radius;
  }
}

TEST(PaintBrushBasicCircle, OutlineStaysOutsideTheRadiusLessTwo) {
  // What lets a capsule whose discs hold the whole image skip its outline.
  for (int radius = 3; radius <= 3000; radius += (radius < 200 ? 1 : 37)) {
    const double inner = double(radius - 2) * double(radius - 2);
    forEachCirclePixel(0, 0, radius, [&](int x, int y) {
      // Uses doubles so that squares at radius 3000 cannot overflow, and the check has exact
      // integer values.
      ASSERT_GE(double(x) * x + double(y) * y, inner) << radius;
    });
  }
}

}  // namespace
