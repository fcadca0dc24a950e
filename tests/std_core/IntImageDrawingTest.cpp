/*
 * Tests IntImage's drawing operations and the free point-list functions against results the test
 * works out independently. Rectangle fills are checked for clipping and per-mode writes, and soft
 * discs for hard edges, linear coverage fall-off, modes and extreme bounds. Circle and line point
 * lists are checked for their counts and order, and drawPixelsRGBA8 for skipping points outside
 * the image. The squared distance field is compared with brute force and with a line-by-line
 * replay of distanceTransformLine. Every test builds its images with the shared helpers and then
 * compares them sample by sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "std_core/BlendModes.h"
#include "std_core/IntImage.h"
#include "std_core/IntImageDrawing.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

using Points = std::vector<std::pair<int, int>>;

// Pairs up a flat x, y, x, y list starting at index from; an odd trailing element is dropped
// because the loop needs i + 1 in range. For example {-7, -7, 10, 20} with from 2 gives {(10,
// 20)}. Callers pass 2 to skip the sentinel pair they put in front to prove the functions append.
Points pairsOf(const std::vector<int>& flat, size_t from = 0) {
  Points p;
  for (size_t i = from; i + 1 < flat.size(); i += 2) p.emplace_back(flat[i], flat[i + 1]);
  return p;
}

// ---- fillRect -----------------------------------------------------------------

TEST(IntImageDrawing, FillRectClipsAndAppliesTheMode) {
  // One rectangle and mode, plus the clipped region the test expects to change; an empty expected
  // region means nothing is written.
  struct Case {
    int x, y, w, h, mode;
    int left, top, right, bottom;  // expected filled pixels [left, right) x [top, bottom)
  };
  // Traces: {-2, 1, 5, 3} spans x -2..3 and clips to columns 0..3, rows 1..4. {2, -4, 3, 5} keeps
  // only row 0. With INT_MAX - 1 plus INT_MAX the right edge overflows int, and nothing must be
  // drawn. A height of INT_MAX from INT_MIN ends at row -1, so no row is filled. From x -5 the
  // right edge INT_MAX - 5 clips to 10.
  const Case cases[] = {
      {-2, 1, 5, 3, 0, 0, 1, 3, 4},
      {3, 3, 0, 4, 0, 0, 0, 0, 0},        // zero width
      {12, 0, 5, 5, 0, 0, 0, 0, 0},       // wholly outside
      {2, -4, 3, 5, 1, 2, 0, 5, 1},       // erase
      {5, 5, 20, 20, 2, 5, 5, 10, 10},    // colour only
      {0, 0, 10, 10, 3, 0, 0, 0, 0},      // unknown mode
      {INT_MAX - 1, 0, INT_MAX, 5, 0, 0, 0, 0, 0},  // x + w beyond int
      {-5, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 10, 0},
      {-5, 8, INT_MAX, INT_MAX, 0, 0, 8, 10, 10},
  };
  const double colour[4] = {1.0, 0.5, 0.25, 0.75};
  const int formats[][2] = {{RGBA, D8}, {RGBA, D16}, {RGB, D8}, {MONO, D16}};
  for (const auto& f : formats)
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "format " << f[0] << "/" << f[1] << " rect " << c.x
                                        << "," << c.y << "," << c.w << "," << c.h << " mode "
                                        << c.mode);
      // A random base, so that any pixel written by mistake, or left unwritten, differs from the
      // expected value.
      const IntImage before = randomImage(10, 10, f[0], f[1], 3);
      IntImage img = before;
      img.fillRect(c.x, c.y, c.w, c.h, c.mode, colour[0], colour[1], colour[2], colour[3]);
      const int full = fullScale(f[1]);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
          Samples expected = samplesAt(before, x, y);
          // Mode 0 writes colour times full scale, truncated, to every channel. Mode 1 zeroes
          // every channel. Mode 2 writes only the first three channels, which for RGB is all of
          // them. Any other mode leaves the pixel as it was. For example 0.5 * 255 = 127.5 is
          // expected as 127.
          if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            for (int k = 0; k < img.channels; ++k) {
              if (c.mode == 1) expected[k] = 0;
              if (c.mode == 0 || (c.mode == 2 && k < 3))
                expected[k] = static_cast<int>(colour[k] * full);
            }
          }
          ASSERT_EQ(samplesAt(img, x, y), expected) << x << "," << y;
        }
    }
}

// ---- drawSoftDisc -------------------------------------------------------------

TEST(IntImageDrawing, SoftDiscWithEqualRadiiIsHard) {
  for (const int depth : {D8, D16}) {
    IntImage img = filledImage(11, 11, RGBA, depth, {0, 0, 0, 0});
    // Equal inner and outer radii of 2 give full coverage inside and none outside. Opaque
    // white-red paint over transparent black therefore lands as the exact colour, with full / 2
    // matching the truncation of 0.5 * full.
    img.drawSoftDisc(5, 5, 0, 1.0, 0.5, 0.0, 1.0, 2.0f, 2.0f);
    int painted = 0;
    const int full = fullScale(depth);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 11; ++x) {
        const bool inside = (x - 5) * (x - 5) + (y - 5) * (y - 5) <= 4;
        painted += inside;
        const Samples expected =
            inside ? Samples{full, full / 2, 0, full} : Samples{0, 0, 0, 0};
        EXPECT_EQ(samplesAt(img, x, y), expected) << x << "," << y;
      }
    // Centre 1, four at distance 1, four diagonals at root 2 and four at distance 2: 13 pixels
    // with squared distance at most 4.
    EXPECT_EQ(painted, 13);
  }
}

// Coverage falls linearly from the inner radius to 0 at the outer one; the
// colour is blended at 16 bits by the "Standard" rule.
TEST(IntImageDrawing, SoftDiscRingFallsOffLinearly) {
  const double r = 0.2, g = 0.4, b = 0.6, a = 0.8;
  const Samples base = {30000, 20000, 10000, 40000};
  IntImage img = filledImage(9, 9, RGBA, D16, base);
  // Inner 0 and outer 4 make coverage 1 - d / 4. So (6, 4) at d = 2 gets 0.5, (4, 1) at d = 3 gets
  // 0.25, and (8, 4) at d = 4 and (7, 7) at about 4.24 get 0.
  img.drawSoftDisc(4, 4, 0, r, g, b, a, 0.0f, 4.0f);
  for (const auto& [x, y, coverage] :
       std::vector<std::tuple<int, int, float>>{{4, 4, 1.0f}, {6, 4, 0.5f}, {4, 1, 0.25f},
                                                {8, 4, 0.0f}, {7, 7, 0.0f}}) {
    uint16_t expected[4] = {uint16_t(base[0]), uint16_t(base[1]), uint16_t(base[2]),
                            uint16_t(base[3])};
    // The expected pixel is the base blended in mode 0 with the paint's alpha scaled by coverage,
    // so a drift in coverage or in the blend shows.
    blendPixelRGBA16(expected, DoubleColor(r, g, b, coverage * static_cast<float>(a)), 0);
    EXPECT_EQ(samplesAt(img, x, y),
              (Samples{expected[0], expected[1], expected[2], expected[3]}))
        << x << "," << y;
  }
  // Outside the outer radius nothing changes.
  EXPECT_EQ(samplesAt(img, 0, 0), base);
}

TEST(IntImageDrawing, SoftDiscModes) {
  // Mode 2 paints only over pixels that have alpha.
  IntImage img = filledImage(7, 7, RGBA, D8, {10, 20, 30, 200});
  // Row 3 is made fully transparent, so the disc must skip it while painting the opaque rows
  // around it; (3, 2) ends up white and fully opaque.
  for (int x = 0; x < 7; ++x) setSamples(img, x, 3, {10, 20, 30, 0});
  img.drawSoftDisc(3, 3, 2, 1.0, 1.0, 1.0, 1.0, 3.0f, 3.0f);
  EXPECT_EQ(samplesAt(img, 3, 3), (Samples{10, 20, 30, 0}));
  EXPECT_EQ(samplesAt(img, 3, 2), (Samples{255, 255, 255, 255}));

  // Mode 1 erases the inner disc, fades the ring and keeps colour.
  IntImage erased = filledImage(11, 1, RGBA, D16, {5, 6, 7, 65535});
  // Erasing with inner 2 and outer 6 along one row: alpha is 0 up to x = 2, untouched from x = 6,
  // and in between it rises strictly while staying below full. Colour samples are never changed.
  erased.drawSoftDisc(0, 0, 1, 0.0, 0.0, 0.0, 0.0, 2.0f, 6.0f);
  for (int x = 0; x < 11; ++x) {
    const Samples s = samplesAt(erased, x, 0);
    EXPECT_EQ(Samples(s.begin(), s.begin() + 3), (Samples{5, 6, 7}));
    if (x <= 2) {
      EXPECT_EQ(s[3], 0) << x;
    } else if (x >= 6) {
      EXPECT_EQ(s[3], 65535) << x;
    } else {
      // Strictly greater than the left neighbour, which proves the fall-off is monotone across x =
      // 3..5.
      EXPECT_GT(s[3], samplesAt(erased, x - 1, 0)[3]) << x;
      EXPECT_LT(s[3], 65535) << x;
    }
  }

  // Without four channels: mode 1 draws nothing, mode 2 paints everywhere.
  const IntImage rgb = randomImage(5, 5, RGB, D8, 9);
  IntImage modeOne = rgb;
  // On three-channel images mode 1 is a no-op, while mode 2 has no alpha to check and paints the
  // blue centre pixel.
  modeOne.drawSoftDisc(2, 2, 1, 0.0, 0.0, 0.0, 0.0, 2.0f, 2.0f);
  EXPECT_TRUE(sameImage(modeOne, rgb));
  IntImage modeTwo = rgb;
  modeTwo.drawSoftDisc(2, 2, 2, 0.0, 0.0, 1.0, 1.0, 1.0f, 1.0f);
  EXPECT_EQ(samplesAt(modeTwo, 2, 2), (Samples{0, 0, 255}));

  // An unknown mode draws nothing.
  IntImage modeThree = rgb;
  modeThree.drawSoftDisc(2, 2, 3, 0.0, 0.0, 1.0, 1.0, 3.0f, 3.0f);
  EXPECT_TRUE(sameImage(modeThree, rgb));
}

// Huge or far-away discs are clipped before any float becomes an int.
TEST(IntImageDrawing, SoftDiscExtremeBoundsAreClipped) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int cx, cy;
    float radius;
    bool paintsAll;
  };
  // Expected outcomes: a 1e30 radius reaches every pixel even from a centre near INT_MIN, INT_MAX,
  // because the distance, about 3e9, is far smaller. A 1e9 radius from INT_MAX, about 2.1e9 away,
  // reaches none, and 50 from x = -100 reaches none. An infinite radius covers all, and a NaN
  // radius paints nothing.
  const Case cases[] = {{2, 2, 1e30f, true},       {INT_MIN, INT_MAX, 1e30f, true},
                        {INT_MAX, 0, 1e9f, false}, {-100, 2, 50.0f, false},
                        {2, 2, inf, true},         {2, 2, nan, false}};
  for (const Case& c : cases) {
    IntImage img = filledImage(5, 5, MONO, D8, {0});
    img.drawSoftDisc(c.cx, c.cy, 0, 1.0, 1.0, 1.0, 1.0, c.radius, c.radius);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(samplesAt(img, x, y)[0], c.paintsAll ? 255 : 0)
            << c.cx << "," << c.cy << " r " << c.radius << " at " << x << "," << y;
  }
}

// ---- point lists ---------------------------------------------------------------

TEST(IntImageDrawing, CirclePixels) {
  auto circle = [](int radius) {
    std::vector<int> flat = {-7, -7};  // the list is appended to, not cleared
    getCirclePixels(10, 20, radius, flat);
    EXPECT_EQ(flat[0], -7);
    EXPECT_EQ(flat[1], -7);
    return pairsOf(flat, 2);
  };
  auto sorted = [](Points p) {
    std::sort(p.begin(), p.end());
    return p;
  };

  Points ring = {{9, 19}, {10, 19}, {11, 19}, {9, 20}, {11, 20}, {9, 21}, {10, 21}, {11, 21}};
  Points doubled;
  for (const auto& p : ring) doubled.insert(doubled.end(), {p, p});
  // Radius 1 yields two steps of eight points, (0, 1) and (1, 1). Each step lists its points twice
  // (edge and corner), so every ring pixel appears exactly twice.
  EXPECT_EQ(sorted(circle(1)), sorted(doubled));
  // Radius 0 is one step at (0, 0), so all eight octant points are the centre. Radius -1 gives the
  // four corners twice each, and -2 gives nothing.
  EXPECT_EQ(circle(0), Points(8, {10, 20}));
  EXPECT_EQ(sorted(circle(-1)), sorted(Points{{9, 19}, {9, 19}, {11, 19}, {11, 19},
                                              {9, 21}, {9, 21}, {11, 21}, {11, 21}}));
  EXPECT_TRUE(circle(-2).empty());

  // Radius 8: the steps (X, Y) and the order of the eight points of a step.
  const Points steps = {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 7}, {5, 6}};
  const Points points = circle(8);
  ASSERT_EQ(points.size(), steps.size() * 8);
  for (size_t s = 0; s < steps.size(); ++s) {
    const auto [X, Y] = steps[s];
    // Within each step the eight points run through the octants in this fixed order, which the
    // test checks position by position.
    const Points expected = {{10 + Y, 20 + X}, {10 + X, 20 + Y}, {10 - X, 20 + Y},
                             {10 - Y, 20 + X}, {10 - Y, 20 - X}, {10 - X, 20 - Y},
                             {10 + X, 20 - Y}, {10 + Y, 20 - X}};
    EXPECT_EQ(Points(points.begin() + 8 * s, points.begin() + 8 * s + 8), expected) << s;
  }
}

TEST(IntImageDrawing, LinePixels) {
  struct Case {
    float x0, y0, x1, y1;
    Points expected;
  };
  // Ends are floored before stepping, so 3.9 becomes 3 and -0.5, -1.5 becomes (-1, -2). A reversed
  // line yields the same list. An x-major line steps in minor direction when the decision term is
  // 0, so (0, 0)-(2, 1) passes (1, 1), while a y-major line does not, so (0, 0)-(1, 2) passes (0,
  // 1).
  const Case cases[] = {
      {0.5f, 0.5f, 3.9f, 0.2f, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {3, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},  // x-major steps at D = 0
      {2, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}}},
      {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},  // y-major does not
      {-0.5f, -1.5f, -0.5f, -1.5f, {{-1, -2}}},
      {0, 2, 2, 0, {{0, 2}, {1, 1}, {2, 0}}},
      {1, 3, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
  };
  for (const Case& c : cases) {
    // The sentinel pair 99, 98 shows this overload appends; the other overload is checked from
    // index 0 on an empty vector.
    std::vector<int> a = {99, 98};
    getLinePixels(a, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(pairsOf(a, 2), c.expected) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    std::vector<int> b;
    getLinePixels(c.x0, c.y0, c.x1, c.y1, b);
    EXPECT_EQ(pairsOf(b), c.expected);
  }

  // Any line: max(|dx|, |dy|) + 1 points, each a step of one pixel along the
  // major axis, from the floored end with the smaller major coordinate to the other.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-40.0f, 40.0f);
  for (int n = 0; n < 200; ++n) {
    const float x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    std::vector<int> flat;
    getLinePixels(flat, x0, y0, x1, y1);
    const Points p = pairsOf(flat);
    const int X0 = int(std::floor(x0)), Y0 = int(std::floor(y0));
    const int X1 = int(std::floor(x1)), Y1 = int(std::floor(y1));
    const bool xMajor = std::abs(Y1 - Y0) <= std::abs(X1 - X0);
    ASSERT_EQ(p.size(), size_t(std::max(std::abs(X1 - X0), std::abs(Y1 - Y0)) + 1));
    const std::pair<int, int> a{X0, Y0}, b{X1, Y1};
    // The list starts at the end with the smaller major coordinate. When the majors tie the ends
    // are equal, which the a != b guard leaves out.
    const bool firstIsA = xMajor ? X0 <= X1 : Y0 <= Y1;
    if (a != b) {
      EXPECT_EQ(p.front(), firstIsA ? a : b);
      EXPECT_EQ(p.back(), firstIsA ? b : a);
    }
    for (size_t i = 1; i < p.size(); ++i) {
      const int major = xMajor ? p[i].first - p[i - 1].first : p[i].second - p[i - 1].second;
      const int minor = xMajor ? p[i].second - p[i - 1].second : p[i].first - p[i - 1].first;
      EXPECT_EQ(major, 1);
      EXPECT_LE(std::abs(minor), 1);
    }
  }
}

TEST(IntImageDrawing, DrawPixelsRGBA8SkipsOutsidePointsAndAppliesTheMode) {
  // Of the pairs (1, 0), (-1, 0), (0, -1), (3, 0), (0, 2), (2, 1) and (INT_MIN, INT_MAX), only (1,
  // 0) and (2, 1) lie in the 3 x 2 image. Width and height themselves count as outside.
  const std::vector<int> points = {1, 0, -1, 0, 0, -1, 3, 0, 0, 2, 2, 1, INT_MIN, INT_MAX};
  const uint8_t rgba[4] = {200, 150, 100, 50};
  for (int mode : {0, 1, 2, 3}) {
    const IntImage before = randomImage(3, 2, RGBA, D8, 13);
    IntImage img = before;
    drawPixelsRGBA8(points, rgba, &img, mode);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        Samples expected = samplesAt(before, x, y);
        const bool listed = (x == 1 && y == 0) || (x == 2 && y == 1);
        if (listed && mode == 0) expected = {200, 150, 100, 50};
        if (listed && mode == 1) expected = {0, 0, 0, 0};
        // Mode 2 writes colour but keeps the pixel's alpha; mode 3 changes nothing.
        if (listed && mode == 2) expected = {200, 150, 100, expected[3]};
        EXPECT_EQ(samplesAt(img, x, y), expected) << mode << " " << x << "," << y;
      }
  }
}

// ---- distance field ------------------------------------------------------------

TEST(IntImageDrawing, DistanceFieldOfARow) {
  IntImage img = filledImage(5, 1, RGBA, D8, {0, 0, 0, 0});
  setSamples(img, 2, 0, {0, 0, 0, 255});
  // The stale entry shows the field is replaced and resized to the pixel count.
  std::vector<float> field = {123.0f};
  // With threshold 1 the one opaque pixel at x = 2 is the seed, giving squared distances 4, 1, 0,
  // 1, 4. With invert the four transparent pixels become the seeds instead.
  img.calculateDistanceField(field, false, 1);
  EXPECT_EQ(field, (std::vector<float>{4, 1, 0, 1, 4}));
  img.calculateDistanceField(field, true, 1);
  EXPECT_EQ(field, (std::vector<float>{0, 0, 1, 0, 0}));
  img.calculateDistanceField(field, false, 256);  // no seed: n x n + 1 everywhere
  // With no seed the fill value is n * n + 1 where n = max(5, 1) = 5, giving 26.
  EXPECT_EQ(field, std::vector<float>(5, 26.0f));

  // Also where n x n + 1 is past 2^24 and float sums round.
  for (const int n : {4097, 9000}) {
    const IntImage dark = filledImage(n, 1, MONO, D8, {0});
    dark.calculateDistanceField(field, false, 1);
    // For n = 4097 the value 16785410 is past 2^24, so the expected value is the float rounding of
    // the exact integer, and every one of the n entries must equal it.
    const float big = static_cast<float>(int64_t(n) * n + 1);
    EXPECT_EQ(std::count(field.begin(), field.end(), big), n) << n;
  }
}

// Against brute force on random images: grey and alpha samples at both depths,
// thresholds and inversion, wide and tall images.
TEST(IntImageDrawing, DistanceFieldIsTheSquaredDistanceToTheNearestSeed) {
  struct Case {
    int w, h, format, depth, threshold;
    bool invert;
  };
  const Case cases[] = {{13, 9, RGBA, D8, 250, false},   {9, 13, MONO, D16, 65000, false},
                        {17, 6, RGBA, D16, 30000, true}, {1, 12, MONO, D8, 128, false},
                        {12, 1, RGBA, D8, 200, true},    {20, 20, RGBA, D8, 255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " threshold " << c.threshold);
    const IntImage img = randomImage(c.w, c.h, c.format, c.depth, 17);
    std::vector<float> field;
    img.calculateDistanceField(field, c.invert, c.threshold);
    ASSERT_EQ(field.size(), size_t(c.w) * c.h);
    const int n = std::max(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // The brute-force cap, n * n + 1, is the same value the field uses for pixels with no
        // seed.
        long long best = (long long)n * n + 1;
        for (int sy = 0; sy < c.h; ++sy)
          for (int sx = 0; sx < c.w; ++sx) {
            const Samples s = samplesAt(img, sx, sy);
            // A seed is a pixel whose last sample, alpha for RGBA or grey for MONO, reaches the
            // threshold, with the test flipped by invert.
            if ((s.back() >= c.threshold) != c.invert)
              best = std::min(best, (long long)(sx - x) * (sx - x) + (sy - y) * (sy - y));
          }
        ASSERT_EQ(field[size_t(y) * c.w + x], float(best)) << x << "," << y;
      }
  }
}

// The field as one thread makes it: seeds, then the line transform on every
// column and then on every row, one line after the other.
std::vector<float> lineByLineDistanceField(const IntImage& img, bool invert, int threshold) {
  const int w = img.width, h = img.height, n = std::max(w, h);
  const float big = static_cast<float>(int64_t(n) * n + 1);
  std::vector<float> field(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      field[size_t(y) * w + x] = (samplesAt(img, x, y).back() >= threshold) != invert ? 0.0f : big;
  // Buffers sized for the longest line: v holds n indices and z holds n + 1 boundaries, as
  // distanceTransformLine's working arrays.
  std::vector<float> line(n), scratch(n);
  std::vector<double> z(n + 1);
  std::vector<int> v(n);
  // Columns are strided, so each is copied into a contiguous line, transformed and copied back.
  // Rows are already contiguous and are transformed in place.
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) line[y] = field[size_t(y) * w + x];
    distanceTransformLine(line.data(), h, big, scratch.data(), v.data(), z.data());
    for (int y = 0; y < h; ++y) field[size_t(y) * w + x] = line[y];
  }
  for (int y = 0; y < h; ++y)
    distanceTransformLine(field.data() + size_t(y) * w, w, big, scratch.data(), v.data(),
                          z.data());
  return field;
}

// Images large enough to be split over many tasks in both passes (column
// blocks with a partial last block, row groups with a partial last group)
// give the field of one line after the other, bit for bit: random shapes, a
// square with one seed in a corner, whose far corner lies beyond the cap, and
// a 4200-wide image with two seeds, where n x n + 1 is past 2^24 and float
// sums round.
TEST(IntImageDrawing, DistanceFieldSplitOverTasksMatchesLineByLine) {
  struct Case {
    IntImage img;
    int threshold;
    bool invert;
  };
  IntImage corner = filledImage(300, 300, RGBA, D8, {0, 0, 0, 0});
  setSamples(corner, 0, 0, {0, 0, 0, 255});
  IntImage wide = filledImage(4200, 9, MONO, D8, {0});
  setSamples(wide, 17, 2, {255});
  setSamples(wide, 3900, 8, {255});
  const Case cases[] = {{randomImage(203, 150, RGBA, D8, 23), 250, false},
                        {randomImage(97, 260, MONO, D16, 24), 60000, true},
                        {corner, 1, false},
                        {wide, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.img.width << "x" << c.img.height);
    std::vector<float> field;
    c.img.calculateDistanceField(field, c.invert, c.threshold);
    EXPECT_EQ(field, lineByLineDistanceField(c.img, c.invert, c.threshold));
  }
  std::vector<float> field;
  corner.calculateDistanceField(field, false, 1);
  // The far corner's squared distance, 299² + 299² = 178802, exceeds 300² + 1 = 90001, so that cap
  // is what is expected.
  EXPECT_EQ(field.back(), 300.0f * 300.0f + 1.0f);  // capped
}

TEST(IntImageDrawing, DistanceFieldOfAnImageWithoutPixelsIsEmpty) {
  for (const int format : {RGBA, MONO}) {
    IntImage img(0, 5, format, D8);
    std::vector<float> field = {1.0f, 2.0f};
    // A zero-width image has no pixels, so the two stale entries must be cleared, not kept.
    img.calculateDistanceField(field, false, 1);
    EXPECT_TRUE(field.empty());
  }
}

TEST(IntImageDrawingDeathTest, FormatAssertions) {
  IntImage rgb(2, 2, RGB, D8);
  std::vector<float> field;
  // Distance fields accept only RGBA or MONO images; drawPixelsRGBA8 accepts only 8-bit RGBA.
  EXPECT_DEATH(rgb.calculateDistanceField(field, false, 1),
               "Assertion failed: \\(getPixelFormat\\(\\) == INT_IMG_RGBA \\|\\| "
               "getPixelFormat\\(\\) == INT_IMG_MONO\\), function calculateDistanceField");
  const uint8_t rgba[4] = {1, 2, 3, 4};
  for (const auto& f : std::initializer_list<std::pair<int, int>>{{RGBA, D16}, {RGB, D8}, {MONO, D8}}) {
    IntImage img(2, 2, f.first, f.second);
    EXPECT_DEATH(drawPixelsRGBA8({0, 0}, rgba, &img, 0),
                 "Assertion failed: \\(img->getPixelFormat\\(\\) == IntImage::INT_IMG_RGBA && "
                 "img->getBitDepth\\(\\) == IntImage::INT_IMG_8\\), function drawPixelsRGBA8");
  }
}

}  // namespace
