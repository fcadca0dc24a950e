/*
 * Tests the effect that tiles an image's content box at set counts and spacings. spriteImage
 * builds a transparent image with one opaque sprite, setInts writes the four integer parameters at
 * frame 0, and copyByCopy is an independent reference that draws one tile per copy. The tests
 * check the stored parameters, the default lattice tiling, placement by count and spacing, and the
 * cases that leave the image unchanged. They also cover negative steps, equality with the
 * reference across formats and overlaps, and values near the int limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/ImageEffectRepeat.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// A transparent w x h image with an opaque patterned sprite of sw x sh at (x, y).
IntImage spriteImage(int w, int h, int x, int y, int sw, int sh, int format = RGBA,
                     int depth = D8) {
  // The background is all-zero samples with as many channels as the format has. Forcing the
  // sprite's alpha to full scale makes the content box exactly sw × sh at (x, y).
  IntImage img = filledImage(w, h, format, depth, Samples(size_t(format == RGBA ? 4 : format == RGB ? 3 : 1), 0));
  const IntImage sprite = patternImage(sw, sh, format, depth, 3);
  for (int j = 0; j < sh; ++j)
    for (int i = 0; i < sw; ++i) {
      Samples s = samplesAt(sprite, i, j);
      if (format == RGBA) s[3] = fullScale(depth);
      setSamples(img, x + i, y + j, s);
    }
  return img;
}

void setInts(ImageEffectRepeat& e, int countX, int countY, int spacingX, int spacingY) {
  e.getParamPointerAtFrame("countx", 0)->setIntVal(countX);
  e.getParamPointerAtFrame("county", 0)->setIntVal(countY);
  e.getParamPointerAtFrame("spacingx", 0)->setIntVal(spacingX);
  e.getParamPointerAtFrame("spacingy", 0)->setIntVal(spacingY);
}

// The tiling as first written: one drawImage per copy, the loops walking from
// the first position up to the last. Positive steps only.
IntImage copyByCopy(IntImage img, int countX, int countY, int spacingX, int spacingY) {
  // The step is spacing plus tile size, and the tile is copied before alpha is cleared. Each copy
  // is then drawn with drawImage, so the content survives only where a copy lands on it.
  const IntImage::Bounds b = img.getContentBounds();
  const int stepX = spacingX + b.width;
  const int stepY = spacingY + b.height;
  IntImage tile(b.width, b.height, img.pixelFormat, img.bitDepth);
  img.copyRegionTo(tile, b.x, b.y);
  img.clearAlpha();
  // A positive count runs from the box position for count copies. A count of 0 covers the whole
  // image on the box's lattice. For example, pos 23 and step 10 give (23 − 20) − 20 = −17 up to
  // size + 10, and 23 lies on that lattice.
  auto range = [](int count, int pos, int step, int size, int* first, int* last) {
    if (count >= 1) {
      *first = pos;
      *last = pos + step * (count - 1);
    } else {
      *first = (pos - step * (pos / step)) - 2 * step;
      *last = size + step;
    }
  };
  int x0, x1, y0, y1;
  range(countX, b.x, stepX, img.width, &x0, &x1);
  range(countY, b.y, stepY, img.height, &y0, &y1);
  for (int y = y0; y <= y1; y += stepY)
    for (int x = x0; x <= x1; x += stepX) img.drawImage(tile, x, y, 0);
  return img;
}

// Both counts have a minimum and the spacings have none; none of the four has a maximum, and all
// default to 0.
TEST(ImageEffectRepeat, StoredFormat) {
  ImageEffectRepeat effect(true);
  EXPECT_STREQ("Repeat", effect.getName());
  EXPECT_EQ(14, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  const char* keys[] = {"countx", "county", "spacingx", "spacingy"};
  const char* labels[] = {"Count X", "Count Y", "Spacing X", "Spacing Y"};
  ASSERT_EQ(4, effect.parameterCount());
  for (int i = 0; i < 4; ++i) {
    const LxParameter& p = effect.keyframes[0].params[size_t(i)];
    EXPECT_EQ(keys[i], p.name);
    EXPECT_EQ(labels[i], p.label);
    EXPECT_EQ(0, p.getIntVal());
    EXPECT_EQ(i < 2, p.getIntValData().hasMin);
    EXPECT_FALSE(p.getIntValData().hasMax);
  }
  std::unique_ptr<ImageEffect> fresh(ImageEffectRepeat(false).createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

// With counts 0 and spacing 0 the step is the sprite's 10 pixels, and copies sit on the lattice
// through (23, 37). Output x reads sprite column (x + 7) % 10, which at x = 23 is 0.
TEST(ImageEffectRepeat, DefaultsTileTheWholeImageOnTheSpritesGrid) {
  ImageEffectRepeat effect(true);
  const IntImage in = spriteImage(100, 100, 23, 37, 10, 10);
  const IntImage out = appliedAtFrame0(effect, in);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(samplesAt(in, 23 + (x + 7) % 10, 37 + (y + 3) % 10), samplesAt(out, x, y))
          << x << "," << y;
}

// A step of 10 + 5 gives copies at x = 20, 35 and 50, each 10 wide, so only [20, 60) on rows
// 30..33 is covered; everything else must be clear.
TEST(ImageEffectRepeat, CountsPlaceCopiesFromTheContentBox) {
  ImageEffectRepeat effect(true);
  setInts(effect, 3, 1, 5, 0);
  const IntImage in = spriteImage(80, 60, 20, 30, 10, 4);
  const IntImage out = appliedAtFrame0(effect, in);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool copy = y >= 30 && y < 34 && (x - 20) % 15 < 10 && x >= 20 && x < 60;
      if (copy)
        ASSERT_EQ(samplesAt(in, 20 + (x - 20) % 15, y), samplesAt(out, x, y)) << x << "," << y;
      else
        ASSERT_EQ(0, samplesAt(out, x, y)[3]) << x << "," << y;
    }
}

// A spacing of −10 against width 10, or −4 against height 4, makes a zero step. That must leave
// even the alpha-0 pixel at (30, 20) unchanged, as must an image with no content.
TEST(ImageEffectRepeat, ZeroStepOrNoContentLeavesTheImage) {
  ImageEffectRepeat effect(true);
  IntImage in = spriteImage(40, 30, 5, 6, 10, 4);
  setSamples(in, 30, 20, {1, 2, 3, 0});  // alpha would be cleared
  setInts(effect, 0, 0, -10, 3);
  EXPECT_TRUE(sameImage(in, appliedAtFrame0(effect, in)));
  setInts(effect, 2, 2, 3, -4);
  EXPECT_TRUE(sameImage(in, appliedAtFrame0(effect, in)));
  const IntImage empty = filledImage(8, 8, RGBA, D8, {9, 9, 9, 0});
  setInts(effect, 0, 0, 0, 0);
  EXPECT_TRUE(sameImage(empty, appliedAtFrame0(effect, empty)));
}

// A step below zero: copies at bx + k step in increasing k for a count, and
// the |step| lattice for count 0; the content stays.
TEST(ImageEffectRepeat, NegativeStepFinishesAndKeepsTheContent) {
  // copyPositions lists the copies in drawing order, so a negative step with count 3 runs 20, 15,
  // 10.
  EXPECT_EQ((std::vector<int32_t>{20, 15, 10}), ImageEffectRepeat::copyPositions(20, -5, 3, 10, 80));
  EXPECT_EQ(ImageEffectRepeat::copyPositions(20, 5, 0, 10, 40),
            ImageEffectRepeat::copyPositions(20, -5, 0, 10, 40));

  // A spacing of −15 with width 10 gives a step of −5, so each later copy overlaps the right half
  // of the one before it. Only the last copy's tile shows at 10..19, and nothing lies left of it
  // at 9.
  ImageEffectRepeat effect(true);
  const IntImage in = spriteImage(60, 20, 20, 5, 10, 4);
  setInts(effect, 3, 1, -15, 0);
  IntImage out = appliedAtFrame0(effect, in);
  // Copies at 20, then 15 over it, then 10 over both (tile column c is
  // in's column 20 + c).
  for (int x = 10; x < 20; ++x) EXPECT_EQ(samplesAt(in, x + 10, 5), samplesAt(out, x, 5));
  for (int x = 20; x < 25; ++x) EXPECT_EQ(samplesAt(in, x + 5, 5), samplesAt(out, x, 5));
  for (int x = 25; x < 30; ++x) EXPECT_EQ(samplesAt(in, x, 5), samplesAt(out, x, 5));
  EXPECT_EQ(0, samplesAt(out, 9, 5)[3]);
  // Count 0 with step -5 equals count 0 with step 5.
  ImageEffectRepeat positive(true);
  setInts(effect, 0, 0, -15, -8);
  setInts(positive, 0, 0, -5, 0);
  EXPECT_TRUE(sameImage(appliedAtFrame0(positive, in), appliedAtFrame0(effect, in)));
}

// The row-parallel compositing equals one drawImage per copy, with copies
// overlapping in rows, in columns, both or neither, over half-transparent
// tiles, at every format and depth.
TEST(ImageEffectRepeat, SameAsDrawingCopyByCopy) {
  struct Case {
    int countX, countY, spacingX, spacingY;
  };
  // Every case keeps the steps positive for copyByCopy: the smallest is 9 − 6 = 3 in x and 7 − 6 =
  // 1 in y, and steps below the tile size make the copies overlap.
  const Case cases[] = {{0, 0, 0, 0},  {0, 0, 3, 2},  {0, 0, -4, 1}, {0, 0, 2, -5},
                        {0, 0, -6, -5}, {4, 3, -3, -2}, {2, 5, 1, -6}, {1, 1, 0, 0}};
  const int formats[][2] = {{RGBA, D8}, {RGBA, D16}, {RGB, D8}, {MONO, D16}};
  unsigned seed = 1;
  // One seed per format and case gives each sprite different random content. Alpha 200 at two
  // opposite corners keeps the content box at 9 × 7 whatever alpha the random sprite has there.
  for (const auto& f : formats)
    for (const Case& c : cases) {
      // A random half-transparent sprite of 9 x 7 at (13, 11) in 50 x 40.
      IntImage in = filledImage(50, 40, f[0], f[1], Samples(f[0] == RGBA ? 4 : f[0] == RGB ? 3 : 1, 0));
      const IntImage sprite = randomImage(9, 7, f[0], f[1], seed++);
      for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 9; ++i) setSamples(in, 13 + i, 11 + j, samplesAt(sprite, i, j));
      if (f[0] == RGBA) {
        Samples corner = samplesAt(in, 13, 11);
        corner[3] = 200;  // keep the box 9 x 7
        setSamples(in, 13, 11, corner);
        setSamples(in, 21, 17, corner);
      }
      ImageEffectRepeat effect(true);
      setInts(effect, c.countX, c.countY, c.spacingX, c.spacingY);
      EXPECT_TRUE(sameImage(copyByCopy(in, c.countX, c.countY, c.spacingX, c.spacingY),
                            appliedAtFrame0(effect, in)))
          << f[0] << "/" << f[1] << " " << c.countX << " " << c.countY << " " << c.spacingX << " "
          << c.spacingY;
    }
}

// Counts and spacings near INT_MAX and INT_MIN push position arithmetic toward overflow. Each run
// must still finish and keep the copy at the content box.
TEST(ImageEffectRepeat, StoredValuesNearTheIntLimitsFinishAtOnce) {
  const IntImage in = spriteImage(40, 30, 5, 6, 10, 4);
  const int values[] = {INT_MAX, INT_MIN, INT_MAX - 9, INT_MIN + 10, -11};
  for (int count : {INT_MAX, 0, 2})
    for (int sx : values)
      for (int sy : values) {
        ImageEffectRepeat effect(true);
        setInts(effect, count, count == 2 ? INT_MAX : count, sx, sy);
        const IntImage out = appliedAtFrame0(effect, in);
        // The copy at the content box itself is always drawn.
        EXPECT_EQ(255, samplesAt(out, 5, 6)[3]) << count << " " << sx << " " << sy;
      }
}

}  // namespace
