/*
 * Tests the pure helpers a paint stroke uses. They decode keyboard modifiers into mask, erase and
 * fill flags, pick the brush type, size the pencil and the wheel-adjusted radius, detect anchor
 * presses, snap line ends, and choose tile offsets. Most checks are tables of inputs with expected
 * outputs. One seeded random test paints with PaintBrushBasic and checks that strokeReachInImage
 * holds every written pixel, and that dabCoversImage is true only when every pixel was written.
 * The last test covers the StrokeContentBounds helpers: the alpha write kind, uniting boxes, and
 * edge contact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "document/FrameImageDataBitmap.h"
#include "interface/canvas/PaintBrushBasic.h"
#include "interface/canvas/PaintStrokeGeometry.h"
#include "interface/canvas/StrokeContentBounds.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

TEST(PaintStrokeGeometry, ModifierFlagsAndStrokeTypes) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool mask, erase, fill;
  };
  // Control alone masks, Shift with Alt erases, and Shift with Control fills. Control with Meta
  // sets nothing, and Shift alone sets nothing either.
  const Case cases[] = {
      {Qt::NoModifier, false, false, false},
      {Qt::ControlModifier, true, false, false},
      {Qt::ShiftModifier | Qt::AltModifier, false, true, false},
      // Presence tests: a further modifier still erases or fills.
      {Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, false, true, false},
      {Qt::ShiftModifier | Qt::ControlModifier, false, false, true},
      {Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier, false, false, true},
      {Qt::ControlModifier | Qt::MetaModifier, false, false, false},
      {Qt::ShiftModifier, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.modifiers));
    const PaintModifierFlags f = paintModifierFlags(c.modifiers);
    EXPECT_EQ(f.mask, c.mask);
    EXPECT_EQ(f.erase, c.erase);
    EXPECT_EQ(f.fill, c.fill);
  }
  const PaintModifierFlags none, mask{true, false, false}, erase{false, true, false};
  // Erase overrides both base types, and mask turns paint into masked. A base erase stays erase
  // under the mask flag.
  EXPECT_EQ(strokeBrushType(BRUSH_PAINT, none), BRUSH_PAINT);
  EXPECT_EQ(strokeBrushType(BRUSH_PAINT, mask), BRUSH_MASKED);
  EXPECT_EQ(strokeBrushType(BRUSH_PAINT, erase), BRUSH_ERASE);
  EXPECT_EQ(strokeBrushType(BRUSH_MASKED, mask), BRUSH_MASKED);
  EXPECT_EQ(strokeBrushType(BRUSH_MASKED, erase), BRUSH_ERASE);
  EXPECT_EQ(strokeBrushType(BRUSH_ERASE, mask), BRUSH_ERASE);
}

TEST(PaintStrokeGeometry, PencilRadiusWheelAndAnchorPresses) {
  // Equal arguments give the minimum of 0.5 here. One wheel notch of ±120 scales 10 to 10.84 or
  // 9.16.
  EXPECT_EQ(pencilStrokeRadius(64, 64), 0.5f);
  EXPECT_FLOAT_EQ(pencilStrokeRadius(128, 32), 2.2f);
  EXPECT_FLOAT_EQ(wheelBrushRadius(10.0f, 120.0f), 10.84f);
  EXPECT_FLOAT_EQ(wheelBrushRadius(10.0f, -120.0f), 9.16f);
  // The right button alone marks an anchor whatever the modifiers. With the left button, only Meta
  // alone does; adding Shift, or pressing both buttons, does not.
  EXPECT_TRUE(isAnchorPress(Qt::RightButton, Qt::NoModifier));
  EXPECT_TRUE(isAnchorPress(Qt::RightButton, Qt::ShiftModifier));
  EXPECT_TRUE(isAnchorPress(Qt::LeftButton, Qt::MetaModifier));
  EXPECT_FALSE(isAnchorPress(Qt::LeftButton, Qt::MetaModifier | Qt::ShiftModifier));
  EXPECT_FALSE(isAnchorPress(Qt::LeftButton, Qt::NoModifier));
  EXPECT_FALSE(isAnchorPress(Qt::LeftButton | Qt::RightButton, Qt::NoModifier));
}

TEST(PaintStrokeGeometry, SnappedLineEnds) {
  const FloatPoint a{20.0f, 30.0f};
  struct Case {
    FloatPoint p, want;
  };
  // s is |dx| / |dy| from the anchor (20, 30). A large s keeps y, a small s keeps x, and values in
  // between snap to a 45° diagonal of length L in the direction of the point.
  const Case cases[] = {
      {{30, 31}, {30, 30}},      // s = 10: horizontal
      {{25, 34}, {25, 35}},      // s = 1.25: diagonal, L = trunc(4.5 + 0.5) = 5
      {{21, 40}, {20, 40}},      // s = 0.1: vertical
      {{15, 26}, {15, 25}},      // up and left: L = 5 with both signs negative
      {{26, 30}, {26, 30}},      // dy = 0: infinitely flat
      {{20, 30}, {20, 30}},      // on the anchor
      {{23, 32}, {23, 33}},      // s = 1.5 exactly is still diagonal: L = trunc(3) = 3
      {{22, 33}, {23, 33}},      // s = 2/3 in float is just above 2/3: diagonal of 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    const FloatPoint got = snappedLineEnd(a, c.p);
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
  }
}

TEST(PaintStrokeGeometry, TileOffsets) {
  const FloatPoint at1[] = {{1.0f, 50.0f}};
  const FloatPoint at50[] = {{50.0f, 50.0f}};
  // Reach 4 (radius 3): a dab at x = 1 also touches the copy to its left.
  TileOffsets t = tileOffsetsOf(at1, 1, 4.0f, 100.0f, 100.0f, 1);
  EXPECT_EQ(t.i0, -1);
  EXPECT_EQ(t.i1, 0);
  EXPECT_EQ(t.j0, 0);
  EXPECT_EQ(t.j1, 0);
  t = tileOffsetsOf(at50, 1, 4.0f, 100.0f, 100.0f, 3);
  EXPECT_EQ(t.i0, 0);
  EXPECT_EQ(t.i1, 0);
  EXPECT_EQ(t.j0, 0);
  EXPECT_EQ(t.j1, 0);
  // Vertical tiling only: columns stay at 0.
  const FloatPoint low[] = {{1.0f, 98.0f}};
  t = tileOffsetsOf(low, 1, 4.0f, 100.0f, 100.0f, 2);
  EXPECT_EQ(t.i0, 0);
  EXPECT_EQ(t.i1, 0);
  EXPECT_EQ(t.j0, 0);
  EXPECT_EQ(t.j1, 1);
  // A segment spans the offsets of both ends.
  const FloatPoint segment[] = {{-150.0f, 10.0f}, {250.0f, 10.0f}};
  // With mode 0 no offsets are produced even though the segment leaves the tile. With mode 1, ends
  // at -150 and 250 in a width of 100 need offsets -2 to 2.
  t = tileOffsetsOf(segment, 2, 4.0f, 100.0f, 100.0f, 0);
  EXPECT_EQ(t.i0, 0);
  EXPECT_EQ(t.i1, 0);
  t = tileOffsetsOf(segment, 2, 4.0f, 100.0f, 100.0f, 1);
  EXPECT_EQ(t.i0, -2);
  EXPECT_EQ(t.i1, 2);
  // Reaches that are not finite or huge stay bounded.
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite reach collapses to no offsets. A finite but huge reach clamps to ±kMaxTileOffset
  // instead of overflowing.
  t = tileOffsetsOf(at50, 1, inf, 100.0f, 100.0f, 3);
  EXPECT_EQ(t.i0, 0);
  EXPECT_EQ(t.i1, 0);
  t = tileOffsetsOf(at50, 1, 1e30f, 100.0f, 100.0f, 3);
  EXPECT_EQ(t.i0, -kMaxTileOffset);
  EXPECT_EQ(t.i1, kMaxTileOffset);
}

// The reach holds every pixel the brush writes, and a dab said to cover the
// image writes all of it, over random dabs and matrices.
TEST(PaintStrokeGeometry, ReachAndCoverAgreeWithTheBrush) {
  std::mt19937 rng(7);
  const int w = 24, h = 18;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    MatrixOld m;
    const bool withMatrix = round % 2 == 1;
    if (withMatrix) {
      // Rotations are in whole degrees, scales are 0.5 to 2 in steps of 0.5, and translations are
      // whole pixels in -10..9. Points lie on half-pixel steps, partly outside the 24 by 18 image.
      const float angle = float(rng() % 360) * 3.14159265f / 180.0f;
      const float s = 0.5f + float(rng() % 4) * 0.5f;
      m.m[0] = s * std::cos(angle);
      m.m[1] = s * std::sin(angle);
      m.m[4] = -s * std::sin(angle);
      m.m[5] = s * std::cos(angle);
      m.m[12] = float(int(rng() % 20) - 10);
      m.m[13] = float(int(rng() % 20) - 10);
    }
    const MatrixOld* matrix = withMatrix ? &m : nullptr;
    PaintBrushBasic brush;
    brush.radius = float(rng() % 400) / 20.0f;
    brush.type = BRUSH_PAINT;
    GrowArray<FloatPoint> points;
    const int count = 1 + int(rng() % 2);
    for (int k = 0; k < count; ++k)
      points.add({float(int(rng() % 80) - 28) * 0.5f, float(int(rng() % 70) - 26) * 0.5f});
    IntImage image = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
    const IntImage::Bounds box = brush.fillConvexRasterPixelsRGBA8(&image, &points, matrix);
    const IntImage::Bounds reach = strokeReachInImage(points.data, points.count, brush.radius,
                                                      matrix, w, h);
    if (box.width > 0) {
      // Any painted box must lie inside the reported reach. Reach may be larger, but not empty
      // when the brush wrote something.
      ASSERT_GT(reach.width, 0);
      EXPECT_LE(reach.x, box.x);
      EXPECT_LE(reach.y, box.y);
      EXPECT_GE(reach.x + reach.width, box.x + box.width);
      EXPECT_GE(reach.y + reach.height, box.y + box.height);
    }
    for (int k = 0; k < points.count; ++k) {
      if (!dabCoversImage(points[k], brush.radius, matrix, w, h)) continue;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(samplesAt(image, x, y)[3], 255) << x << "," << y;
    }
  }
  // A dab that does cover is recognised.
  EXPECT_TRUE(dabCoversImage({12, 9}, 20.0f, nullptr, w, h));
  EXPECT_FALSE(dabCoversImage({12, 9}, 14.0f, nullptr, w, h));
  EXPECT_FALSE(dabCoversImage({std::nanf(""), 9}, 100.0f, nullptr, w, h));
}

TEST(StrokeContentBounds, WriteKindsAndBoxes) {
  EXPECT_EQ(alphaWriteOf(false, BRUSH_PAINT, 255.0f), AlphaWrite::Adds);
  // The alpha is truncated to a byte before classifying, so 0.5 becomes 0 and 256 wraps to 0; both
  // clear.
  EXPECT_EQ(alphaWriteOf(false, BRUSH_PAINT, 0.5f), AlphaWrite::Clears);  // byte 0
  EXPECT_EQ(alphaWriteOf(false, BRUSH_PAINT, 256.0f), AlphaWrite::Clears);  // wraps to 0
  EXPECT_EQ(alphaWriteOf(false, BRUSH_MASKED, 0.0f), AlphaWrite::Keeps);
  EXPECT_EQ(alphaWriteOf(false, BRUSH_ERASE, 255.0f), AlphaWrite::Clears);
  // With the first argument true the outcome flips for these types: erase adds and masked clears.
  EXPECT_EQ(alphaWriteOf(true, BRUSH_ERASE, 255.0f), AlphaWrite::Adds);
  EXPECT_EQ(alphaWriteOf(true, BRUSH_MASKED, 0.0f), AlphaWrite::Clears);

  // b holds inclusive {minX, maxX, minY, maxY}, with -1 meaning empty. A zero-width box is
  // ignored. Box {5, 6, 2, 3} covers x 5..6 and y 6..8, and then {1, 7, 1, 1} only lowers minX to
  // 1.
  int32_t b[4] = {-1, -1, -1, -1};
  unitedContentBounds(b, {5, 6, 0, 3});
  EXPECT_EQ(b[0], -1);
  unitedContentBounds(b, {5, 6, 2, 3});
  EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{5, 6, 6, 8}));
  unitedContentBounds(b, {1, 7, 1, 1});
  EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{1, 6, 6, 8}));

  // In the same layout, bounds span x 10..20 and y 10..20. A box counts only when it overlaps the
  // outermost row or column; an empty -1 bounds never matches.
  const int32_t bounds[4] = {10, 20, 10, 20};
  EXPECT_FALSE(boxMeetsBoundsEdge(bounds, {12, 12, 5, 5}));  // inside
  EXPECT_FALSE(boxMeetsBoundsEdge(bounds, {30, 12, 5, 5}));  // outside
  EXPECT_TRUE(boxMeetsBoundsEdge(bounds, {8, 12, 3, 3}));    // the left column
  EXPECT_TRUE(boxMeetsBoundsEdge(bounds, {12, 20, 3, 3}));   // the bottom row
  EXPECT_FALSE(boxMeetsBoundsEdge(bounds, {21, 12, 3, 3}));  // beside the right column
  const int32_t none[4] = {-1, -1, -1, -1};
  EXPECT_FALSE(boxMeetsBoundsEdge(none, {0, 0, 50, 50}));
}
