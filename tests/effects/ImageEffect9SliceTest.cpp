/*
 * Tests ImageEffect9Slice, which resizes an image's opaque content box by cutting it into corner,
 * edge and centre slices and redrawing each one with drawSlice in the Extend, Stretch or Repeat
 * mode. The helpers build a transparent image holding a patterned box, set the seven parameters by
 * key and run the effect at frame 0. Copied pixels are expected through through01, because drawn
 * samples pass through 0..1 floats and are truncated on the way back. The tests cover the stored
 * parameter layout, the cases with nothing to do, the growth direction, slice clamping, each
 * mode's source formula, byte rounding, unknown modes and extreme stored values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "effects/ImageEffect9Slice.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// A byte through 0..1 and back, as the copy does it.
int through01(int b) { return int(double(b) * 0.00392156862745098 * 255.0); }
Samples through01(Samples s) {
  for (int& v : s) v = through01(v);
  return s;
}

// A transparent w x h image with an opaque patterned content box at (x, y).
IntImage contentImage(int w, int h, int x, int y, int cw, int ch) {
  // The background has alpha 0 so that getContentBounds finds only the box, and alpha is forced to
  // 255 so that every pattern pixel counts as content.
  IntImage img = filledImage(w, h, RGBA, D8, {0, 0, 0, 0});
  const IntImage pattern = patternImage(cw, ch, RGBA, D8, 5);
  for (int j = 0; j < ch; ++j)
    for (int i = 0; i < cw; ++i) {
      Samples s = samplesAt(pattern, i, j);
      s[3] = 255;
      setSamples(img, x + i, y + j, s);
    }
  return img;
}

// The defaults match the stored ones checked in StoredFormat: Extend, no growth and slices of 1.
struct Settings {
  int mode = 0, width = 0, height = 0, left = 1, right = 1, top = 1, bottom = 1;
};

IntImage applied(const Settings& s, const IntImage& in, bool enabled = true) {
  ImageEffect9Slice effect(enabled);
  // Each key and value pair is set on the keyframe at frame 0, and the keys must stay in the same
  // order as the values array.
  effect.getParamPointerAtFrame("expandmode", 0)->setChoiceValIndex(s.mode);
  const char* keys[] = {"width", "height", "leftslice", "rightslice", "topslice", "bottomslice"};
  const int values[] = {s.width, s.height, s.left, s.right, s.top, s.bottom};
  for (int i = 0; i < 6; ++i) effect.getParamPointerAtFrame(keys[i], 0)->setIntVal(values[i]);
  return appliedAtFrame0(effect, in);
}

TEST(ImageEffect9Slice, StoredFormat) {
  ImageEffect9Slice effect(true);
  EXPECT_STREQ("9-Slice", effect.getName());
  EXPECT_EQ(27, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  // The choice labels are indexed by mode, so Extend is 0, Stretch 1 and Repeat 2.
  EXPECT_EQ((std::vector<std::string>{"Extend", "Stretch", "Repeat"}), makeExpandModeChoices());
  const char* keys[] = {"expandmode", "width",     "height",     "leftslice",
                        "rightslice", "topslice", "bottomslice"};
  const char* labels[] = {"Expand Mode", "Width Expand", "Height Expand", "Left Slice",
                          "Right Slice", "Top Slice",    "Bottom Slice"};
  ASSERT_EQ(7, effect.parameterCount());
  for (int i = 0; i < 7; ++i) {
    const LxParameter& p = effect.keyframes[0].params[size_t(i)];
    EXPECT_EQ(keys[i], p.name);
    EXPECT_EQ(labels[i], p.label);
    EXPECT_EQ(0, p.displayHint);
    if (i == 0) {
      EXPECT_EQ(makeExpandModeChoices(), p.getChoiceValData().choices);
      EXPECT_EQ(0, p.getChoiceValIndex());
    } else {
      // Width and height (indices 1 and 2) default to 0 with no minimum, so they can be negative
      // and shrink the box; the four slices default to 1 and have a minimum but no maximum.
      EXPECT_EQ(i >= 3 ? 1 : 0, p.getIntVal());
      EXPECT_EQ(i >= 3, p.getIntValData().hasMin);
      EXPECT_FALSE(p.getIntValData().hasMax);
    }
  }
  // A new instance takes its enabled flag from the one it is created from.
  std::unique_ptr<ImageEffect> fresh(ImageEffect9Slice(false).createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

TEST(ImageEffect9Slice, LeavesTheImageWhenThereIsNothingToDo) {
  const IntImage in = contentImage(40, 30, 5, 5, 20, 10);
  Settings none;
  // With zero growth the image comes back byte for byte, without the through01 loss, even when a
  // slice is wider than the 20-column box.
  none.left = 50;
  EXPECT_TRUE(sameImage(in, applied(none, in)));  // no growth, whatever the slices
  Settings grow;
  grow.width = 4;
  EXPECT_TRUE(sameImage(in, applied(grow, in, false)));  // disabled
  // With growth, 16-bit RGBA and 8-bit RGB inputs still come back unchanged.
  for (const auto& f : {std::make_pair(RGBA, D16), std::make_pair(RGB, D8)}) {
    const IntImage other = converted(in, f.first, f.second);
    EXPECT_TRUE(sameImage(other, applied(grow, other)));
  }
  // Alpha 0 everywhere means there is no content box, so the colour values of 3 are left alone.
  const IntImage empty = filledImage(8, 8, RGBA, D8, {3, 3, 3, 0});
  EXPECT_TRUE(sameImage(empty, applied(grow, empty)));
}

TEST(ImageEffect9Slice, StretchGrowsToTheRightWithCopiedCorners) {
  const IntImage in = contentImage(50, 30, 5, 5, 20, 10);
  Settings s;
  s.mode = ImageEffect9Slice::kStretch;
  // A width of 10 widens the 20-column box to 30 and keeps its left edge at 5, so the right
  // corners move from column 24 to 34.
  s.width = 10;
  const IntImage out = applied(s, in);
  const IntImage::Bounds box = out.getContentBounds();
  // Bounds are read as x, y, width, height. For the centre, i = 0 takes source column 5 + trunc(1)
  // = 6 and i = 27 takes 5 + trunc(18.36) = 23, so both ends of the centre (columns 6 to 23) are
  // reached.
  EXPECT_EQ((IntImage::Bounds{5, 5, 30, 10}), box);
  EXPECT_EQ(through01(samplesAt(in, 5, 5)), samplesAt(out, 5, 5));
  EXPECT_EQ(through01(samplesAt(in, 24, 5)), samplesAt(out, 34, 5));
  EXPECT_EQ(through01(samplesAt(in, 5, 14)), samplesAt(out, 5, 14));
  EXPECT_EQ(through01(samplesAt(in, 24, 14)), samplesAt(out, 34, 14));
  // The centre's 18 columns stretch over 28: column i takes trunc(i 18 / 28 + 1).
  for (int i = 0; i < 28; ++i)
    EXPECT_EQ(through01(samplesAt(in, 5 + int(float(i) * 18.0f / 28.0f + 1.0f), 8)),
              samplesAt(out, 6 + i, 8));
}

TEST(ImageEffect9Slice, HeightGrowsUpwardsKeepingTheBottomRow) {
  const IntImage in = contentImage(30, 30, 4, 12, 8, 6);
  Settings s;
  // Growing the height by 6 moves the top edge from 12 up to 6, while the bottom row stays at 17.
  s.height = 6;
  const IntImage out = applied(s, in);
  EXPECT_EQ((IntImage::Bounds{4, 6, 8, 12}), out.getContentBounds());
  for (int x = 4; x < 12; ++x) {
    EXPECT_EQ(through01(samplesAt(in, x, 17)), samplesAt(out, x, 17));  // bottom row fixed
    EXPECT_EQ(through01(samplesAt(in, x, 12)), samplesAt(out, x, 6));   // top row moved up
  }
  // Shrinking moves the top row down.
  s.height = -2;
  // At -2 the six rows become four, and the box starts at 14 so that it still ends on row 17.
  EXPECT_EQ((IntImage::Bounds{4, 14, 8, 4}), applied(s, in).getContentBounds());
}

TEST(ImageEffect9Slice, SlicesAreClampedToKeepACentre) {
  const IntImage in = contentImage(30, 20, 3, 2, 10, 4);
  Settings s;
  s.mode = ImageEffect9Slice::kExtend;
  s.width = 5;
  s.left = 8;
  s.right = 8;
  // The output box is 10 + 5 = 15 columns wide (3 to 17): 8 copied, 6 extended from source column
  // 11, and 1 right column taken from source column 12.
  const IntImage out = applied(s, in);
  // Left 8 and right 1: columns 0-7 copied, column 8 extended over six, column 9 last.
  for (int y = 2; y < 6; ++y) {
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(through01(samplesAt(in, 3 + i, y)), samplesAt(out, 3 + i, y));
    for (int i = 8; i < 14; ++i)
      EXPECT_EQ(through01(samplesAt(in, 11, y)), samplesAt(out, 3 + i, y));
    EXPECT_EQ(through01(samplesAt(in, 12, y)), samplesAt(out, 17, y));
  }
}

// drawSlice against its formulas, pixel by pixel, for each mode, growing,
// shrinking and reaching past the destination's edges.
TEST(ImageEffect9Slice, DrawSliceFollowsEachModesFormula) {
  // Untouched destination pixels keep the fill of 7s, so anything drawn outside the destination
  // rectangle shows up as a mismatch.
  const IntImage src = patternImage(9, 7, RGBA, D8, 2);
  struct Rect {
    int sx, sy, sw, sh, dx, dy, dw, dh;
  };
  // The rectangles cover growing, shrinking (5 x 4 into 3 x 2), a negative destination origin, a
  // destination that runs past the 16 x 12 image, and a source that runs past the 9 x 7 image.
  const Rect rects[] = {{1, 1, 3, 3, 2, 2, 8, 7},   {2, 1, 5, 4, 0, 0, 3, 2},
                        {0, 0, 9, 7, -3, -2, 14, 12}, {4, 2, 2, 5, 10, 6, 9, 9},
                        {6, 5, 5, 4, 1, 1, 4, 6}};  // the last reaches past the source
  for (int mode = 0; mode < 3; ++mode)
    for (const Rect& r : rects) {
      IntImage dst = filledImage(16, 12, RGBA, D8, {7, 7, 7, 7});
      ImageEffect9Slice::drawSlice(dst, src, r.sx, r.sy, r.sw, r.sh, r.dx, r.dy, r.dw, r.dh, mode);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
          const int i = x - r.dx, j = y - r.dy;
          Samples want = {7, 7, 7, 7};
          if (i >= 0 && i < r.dw && j >= 0 && j < r.dh) {
            int sx, sy;
            if (mode == 0) {
              // Extend centres the source on the destination and clamps to its edges. With sw 3
              // and dw 8 the offset is 5 / 2 = 2, so i = 0 and 1 repeat the first column, i = 2 to
              // 4 copy the three columns, and i = 5 to 7 repeat the last one.
              sx = r.sx + std::clamp(i - (r.dw - r.sw) / 2, 0, r.sw - 1);
              sy = r.sy + std::clamp(j - (r.dh - r.sh) / 2, 0, r.sh - 1);
            } else if (mode == 1) {
              // Stretch scales in float and truncates: with sw 3 and dw 8, i = 7 gives trunc(7 * 3
              // / 8 + 1) = 3, the last source column.
              sx = int(float(i) * float(r.sw) / float(r.dw) + float(r.sx));
              sy = int(float(j) * float(r.sh) / float(r.dh) + float(r.sy));
            } else {
              // Repeat tiles x from the left edge and shifts y so that a whole tile ends on the
              // bottom row. With sh 3 and dh 7 the shift is 4 % 3 = 1, so j = 0 reads source row
              // (0 + 2) % 3 = 2.
              sx = r.sx + i % r.sw;
              sy = r.sy + (j + r.sh - (r.dh - r.sh) % r.sh) % r.sh;
            }
            // Source positions outside the 9 x 7 image leave the destination's 7s in place.
            if (sx >= 0 && sx < 9 && sy >= 0 && sy < 7) want = through01(samplesAt(src, sx, sy));
          }
          ASSERT_EQ(want, samplesAt(dst, x, y)) << mode << " " << r.dx << " at " << x << "," << y;
        }
    }
  // Repeat starts at the left edge and ends at the bottom edge.
  IntImage dst = filledImage(7, 7, RGBA, D8, {0, 0, 0, 0});
  ImageEffect9Slice::drawSlice(dst, src, 2, 1, 3, 3, 0, 0, 7, 7, ImageEffect9Slice::kRepeat);
  // sy = 1 + (6 + 3 - 1) % 3 = 3: the bottom row of the destination shows the last row of the
  // tile.
  EXPECT_EQ(through01(samplesAt(src, 2, 3)), samplesAt(dst, 0, 6));
  // At (3, 5): sx = 2 + 3 % 3 = 2 and sy = 1 + (5 + 2) % 3 = 2.
  EXPECT_EQ(through01(samplesAt(src, 2, 2)), samplesAt(dst, 3, 5));
  EXPECT_EQ(through01(samplesAt(src, 4, 3)), samplesAt(dst, 5, 0));
}

TEST(ImageEffect9Slice, BytesLoseOneOnTwentyFourValues) {
  // Every byte value sits in the colour channels, with its mirror 255 - b in alpha. A 1:1 stretch
  // keeps each pixel in place, so only the conversion through 0..1 can change a value.
  IntImage src(256, 1, RGBA, D8);
  for (int b = 0; b < 256; ++b) setSamples(src, b, 0, {b, b, b, 255 - b});
  IntImage dst = filledImage(256, 1, RGBA, D8, {0, 0, 0, 0});
  ImageEffect9Slice::drawSlice(dst, src, 0, 0, 256, 1, 0, 0, 256, 1, ImageEffect9Slice::kStretch);
  int lost = 0;
  for (int b = 0; b < 256; ++b) {
    const int got = samplesAt(dst, b, 0)[0];
    EXPECT_TRUE(got == b || got == b - 1) << b;
    lost += got != b;
    // The alpha at column 255 - b was also b, so alpha must lose exactly what the colour lost.
    EXPECT_EQ(samplesAt(dst, 255 - b, 0)[3], got);
  }
  EXPECT_EQ(24, lost);
  // Bytes 33 and 244 are among those that drop by one, while 255 comes back whole.
  EXPECT_EQ(32, samplesAt(dst, 33, 0)[0]);
  EXPECT_EQ(243, samplesAt(dst, 244, 0)[0]);
  EXPECT_EQ(255, samplesAt(dst, 255, 0)[0]);
  // Into 16 bits the scale is 65535.
  IntImage wide = filledImage(256, 1, RGBA, D16, {0, 0, 0, 0});
  ImageEffect9Slice::drawSlice(wide, src, 0, 0, 256, 1, 0, 0, 256, 1, ImageEffect9Slice::kStretch);
  // The 16-bit target is truncated the same way, with 65535 as the scale.
  EXPECT_EQ(int(33 * 0.00392156862745098 * 65535.0), samplesAt(wide, 33, 0)[0]);
  EXPECT_EQ(65535, samplesAt(wide, 255, 0)[0]);
}

TEST(ImageEffect9Slice, UnknownModeDrawsTheCornersOnly) {
  const IntImage in = contentImage(30, 20, 3, 4, 10, 6);
  Settings s;
  // Mode 5 is none of the three choices. Only the four 1 x 1 corners are drawn, at columns 3 and
  // 16 (12 moved by the width of 4) and rows 4 and 9, and everything else stays transparent.
  s.mode = 5;
  s.width = 4;
  const IntImage out = applied(s, in);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool corner = (x == 3 || x == 16) && (y == 4 || y == 9);
      // The right corners come from source column 12, the last column of the box.
      const int sx = x == 16 ? 12 : x;
      if (corner)
        EXPECT_EQ(through01(samplesAt(in, sx, y)), samplesAt(out, x, y)) << x << "," << y;
      else
        EXPECT_EQ((Samples{0, 0, 0, 0}), samplesAt(out, x, y)) << x << "," << y;
    }
}

TEST(ImageEffect9Slice, StoredValuesNearTheIntLimitsFinishAtOnce) {
  const IntImage in = contentImage(30, 20, 3, 4, 10, 6);
  // Growth and slice values at and near the int limits, negative values included, are tried in
  // each mode, and each combination must finish.
  const int values[] = {INT_MAX, INT_MIN, INT_MAX - 3, INT_MIN + 2, -9};
  for (int mode = 0; mode < 3; ++mode)
    for (int w : values)
      for (int h : values)
        for (int slice : {1, INT_MAX, INT_MIN}) {
          Settings s;
          s.mode = mode;
          s.width = w;
          s.height = h;
          s.left = s.right = s.top = s.bottom = slice;
          const IntImage out = applied(s, in);
          // The image keeps its size; only the content inside it is redrawn.
          EXPECT_EQ(in.width, out.width);
        }
}

}  // namespace
