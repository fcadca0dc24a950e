/*
 * Tests the legacy palette restriction, which sets each pixel's RGB to the nearest mainColors
 * entry, or, with doRemap on and lists of equal length, to the remapColors entry at that index,
 * while keeping alpha. Small helpers build frame records, colour lists and one-row images, and
 * expectedPixel recomputes the nearest colour in plain scalar code. The tests cover defaults and
 * createNew, ties, the remap condition, clear pixels, the truncation and clamping of stored
 * components, and the disabled and empty cases. A final test compares qb::mapToNearestColors
 * across widths and thread counts with the scalar rule.
 */
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/NearestColorMap.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// Builds an apply record whose only setting is the frame number.
EffectApplyParameters record(int frame = 0) {
  EffectApplyParameters p;
  p.frame.frame = frame;
  return p;
}

// Copies a list into the effect's GrowArray form, keeping its order.
GrowArray<LxRGBColor> colours(const std::vector<LxRGBColor>& list) {
  GrowArray<LxRGBColor> out;
  for (const LxRGBColor& c : list) out.append(c);
  return out;
}

// A one-row RGBA D8 image holding the given pixels from left to right.
IntImage onePixelRow(const std::vector<Samples>& pixels) {
  IntImage image(int(pixels.size()), 1, RGBA, D8);
  for (size_t x = 0; x < pixels.size(); ++x) setSamples(image, int(x), 0, pixels[x]);
  return image;
}

// Nearest colour by plain scalar arithmetic, as a second reading of the rule.
Samples expectedPixel(const Samples& p, const GrowArray<LxRGBColor>& palette) {
  // Squared distances are summed with fmaf, red first, then green, then blue. The strict < keeps
  // the lowest index on ties, and storeByte turns the chosen float components into bytes.
  int best = 0;
  float bestD = 0.0f;
  for (int i = 0; i < palette.count; ++i) {
    const float dr = float(p[0]) - palette[i].r;
    const float dg = float(p[1]) - palette[i].g;
    const float db = float(p[2]) - palette[i].b;
    const float d = std::fmaf(db, db, std::fmaf(dg, dg, dr * dr));
    if (i == 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  return {qb::storeByte(palette[best].r), qb::storeByte(palette[best].g),
          qb::storeByte(palette[best].b), p[3]};
}

}  // namespace

// Both lists start as one opaque white entry and remap is off. createNew resets these fields
// instead of copying the changed ones.
TEST(ImageEffectRestrictPaletteLegacy, IdentityAndDefaultFields) {
  ImageEffectRestrictPaletteLegacy effect(false);
  EXPECT_STREQ(effect.getName(), "Restrict Color Palette Legacy");
  EXPECT_EQ(effect.getTypeId(), 2);
  EXPECT_EQ(effect.getVersion(), 1);
  EXPECT_EQ(effect.parameterCount(), 0);
  ASSERT_EQ(effect.mainColors.count, 1);
  ASSERT_EQ(effect.remapColors.count, 1);
  EXPECT_EQ(effect.mainColors[0], LxRGBColor(255, 255, 255, 255));
  EXPECT_EQ(effect.remapColors[0], LxRGBColor(255, 255, 255, 255));
  EXPECT_FALSE(effect.doRemap);

  // createNew gives default fields with the enabled flag at frame 0.
  effect.mainColors.append(LxRGBColor(1, 2, 3));
  effect.doRemap = true;
  std::unique_ptr<ImageEffect> fresh(effect.createNew());
  auto* copy = dynamic_cast<ImageEffectRestrictPaletteLegacy*>(fresh.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->isEnabledAtFrame(0));
  EXPECT_EQ(copy->mainColors.count, 1);
  EXPECT_FALSE(copy->doRemap);
}

// With a one-entry white palette every pixel's RGB becomes 255 while its alpha stays.
TEST(ImageEffectRestrictPaletteLegacy, DefaultsTurnEveryPixelWhiteKeepingAlpha) {
  ImageEffectRestrictPaletteLegacy effect(true);
  IntImage image = randomImage(13, 5, RGBA, D8, 3);
  const IntImage before = image;
  const EffectApplyParameters p = record();
  effect.applyEffectInternal(&image, &p);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x)
      EXPECT_EQ(samplesAt(image, x, y), (Samples{255, 255, 255, samplesAt(before, x, y)[3]}));
}

// Pixel 0 lies at squared distance 100 from both entry 2 and entry 5, and the lower index wins.
// Pixel 1 lies 1 + 361 from entry 2 but 1 + 1 from entry 5. Pixel 2 lies 100 + 25 + 25 from (200,
// 0, 0), and its alpha of 9 stays.
TEST(ImageEffectRestrictPaletteLegacy, NearestColourLowestIndexOnTies) {
  ImageEffectRestrictPaletteLegacy effect(true);
  effect.mainColors = colours({{0, 0, 0}, {200, 0, 0}, {100, 100, 100}, {0, 200, 0},
                               {0, 0, 200}, {100, 100, 120}});
  // (100, 100, 110) lies 100 from colours 2 and 5; (99, 100, 119) is nearer 5.
  IntImage image = onePixelRow({{100, 100, 110, 255}, {99, 100, 119, 255}, {190, 5, 5, 9}});
  const EffectApplyParameters p = record();
  effect.applyEffectInternal(&image, &p);
  EXPECT_EQ(samplesAt(image, 0, 0), (Samples{100, 100, 100, 255}));
  EXPECT_EQ(samplesAt(image, 1, 0), (Samples{100, 100, 120, 255}));
  EXPECT_EQ(samplesAt(image, 2, 0), (Samples{200, 0, 0, 9}));
}

TEST(ImageEffectRestrictPaletteLegacy, RemapOnlyWithEquallyLongList) {
  ImageEffectRestrictPaletteLegacy effect(true);
  effect.mainColors = colours({{0, 0, 0}, {255, 255, 255}});
  effect.remapColors = colours({{255, 0, 0}, {0, 0, 255}});
  effect.doRemap = true;
  const IntImage start = onePixelRow({{30, 20, 10, 255}, {220, 230, 240, 128}});
  const EffectApplyParameters p = record();

  IntImage image = start;
  effect.applyEffectInternal(&image, &p);
  EXPECT_EQ(samplesAt(image, 0, 0), (Samples{255, 0, 0, 255}));
  EXPECT_EQ(samplesAt(image, 1, 0), (Samples{0, 0, 255, 128}));

  // A third remap entry makes the lengths 2 and 3, so the remap is ignored and the main colours
  // are used.
  effect.remapColors.append(LxRGBColor(0, 255, 0));
  image = start;
  effect.applyEffectInternal(&image, &p);
  EXPECT_EQ(samplesAt(image, 0, 0), (Samples{0, 0, 0, 255}));
  EXPECT_EQ(samplesAt(image, 1, 0), (Samples{255, 255, 255, 128}));

  // Remap off: the palette maps onto itself even with a matching list.
  effect.remapColors.count = 2;
  effect.doRemap = false;
  image = start;
  effect.applyEffectInternal(&image, &p);
  EXPECT_EQ(samplesAt(image, 0, 0), (Samples{0, 0, 0, 255}));
}

// Alpha 0 does not exempt a pixel: (10, 10, 10) still goes to black, and alpha stays 0.
TEST(ImageEffectRestrictPaletteLegacy, TransparentPixelsAreMappedAlphaKept) {
  ImageEffectRestrictPaletteLegacy effect(true);
  effect.mainColors = colours({{0, 0, 0}, {255, 255, 255}});
  IntImage image = onePixelRow({{10, 10, 10, 0}});
  const EffectApplyParameters p = record();
  effect.applyEffectInternal(&image, &p);
  EXPECT_EQ(samplesAt(image, 0, 0), (Samples{0, 0, 0, 0}));
}

// 127.9 is truncated to 127, 300 clamps to 255, and both −4 and NaN give 0. The single-colour case
// reaches this without any distance computed; the two-colour case picks index 0 and writes its
// remap entry.
TEST(ImageEffectRestrictPaletteLegacy, StoredComponentsTruncatedAndClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const EffectApplyParameters p = record();
  // One colour (no distances) and two colours (through the distances).
  ImageEffectRestrictPaletteLegacy single(true);
  single.mainColors = colours({{127.9f, 300.0f, -4.0f}});
  IntImage image = onePixelRow({{1, 2, 3, 4}});
  single.applyEffectInternal(&image, &p);
  EXPECT_EQ(samplesAt(image, 0, 0), (Samples{127, 255, 0, 4}));

  ImageEffectRestrictPaletteLegacy two(true);
  two.mainColors = colours({{0, 0, 0}, {255, 255, 255}});
  two.remapColors = colours({{127.9f, 300.0f, nan}, {0, 0, 0}});
  two.doRemap = true;
  image = onePixelRow({{1, 2, 3, 4}});
  two.applyEffectInternal(&image, &p);
  EXPECT_EQ(samplesAt(image, 0, 0), (Samples{127, 255, 0, 4}));
}

// The disabled keyframe at frame 10 and a count of 0 must each leave the image byte for byte as it
// was.
TEST(ImageEffectRestrictPaletteLegacy, DisabledOrEmptyPaletteLeavesImage) {
  const IntImage start = randomImage(9, 4, RGBA, D8, 5);
  const EffectApplyParameters at10 = record(10);
  ImageEffectRestrictPaletteLegacy effect(true);
  effect.setKeyframe(10, true, {});
  effect.keyframes[1].enabled = false;
  IntImage image = start;
  effect.applyEffectInternal(&image, &at10);
  EXPECT_TRUE(sameImage(image, start));

  ImageEffectRestrictPaletteLegacy empty(true);
  empty.mainColors.count = 0;
  const EffectApplyParameters p = record();
  empty.applyEffectInternal(&image, &p);
  EXPECT_TRUE(sameImage(image, start));
}

// The row kernel (several pixels at once, on CPUs that have it) against the
// plain rule, on widths that leave remainders, with repeated palette colours
// so that ties occur, and in a one-thread arena against the default.
TEST(ImageEffectRestrictPaletteLegacy, WideRowsMatchPlainArithmetic) {
  // Every fifth entry repeats the one two places back, which forces exact ties, and green is
  // floored to whole values. Widths 1, 7, 8 and 29 leave different remainders after whole groups
  // of pixels.
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> component(0.0f, 255.0f);
  for (int n : {2, 5, 16, 64}) {
    GrowArray<LxRGBColor> palette;
    for (int i = 0; i < n; ++i) {
      if (i % 5 == 4) {
        palette.append(palette[i - 2]);
      } else {
        palette.append(LxRGBColor(component(rng), std::floor(component(rng)), component(rng)));
      }
    }
    for (int width : {1, 7, 8, 29}) {
      const IntImage start = randomImage(width, 6, RGBA, D8, unsigned(n * 100 + width));
      IntImage image = start;
      // The same list is passed as both the source and the destination palette, so each pixel
      // takes its nearest colour.
      qb::mapToNearestColors(image, palette, palette);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(samplesAt(image, x, y), expectedPixel(samplesAt(start, x, y), palette))
              << n << " colours, width " << width << " at " << x << "," << y;
      IntImage single = start;
      tbb::task_arena(1).execute([&] { qb::mapToNearestColors(single, palette, palette); });
      EXPECT_TRUE(sameImage(single, image));
    }
  }
}
