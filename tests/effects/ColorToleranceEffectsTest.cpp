/*
 * Checks five image effects: four compare each pixel with a colour list within a tolerance, and
 * one thresholds alpha. The helpers write the colour list and tolerance into the keyframe at frame
 * 0 by parameter name, then each test compares small pixel rows passed through the support
 * functions with exact expected values. The tests cover the stored parameter layout, matching and
 * writing rules, out-of-range and NaN values from files, images the effects must not change,
 * disabled keyframes, single-thread against default runs, and every row tail length for the alpha
 * effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "effects/ImageEffectAlphaFullOrNone.h"
#include "effects/ImageEffectColorKey.h"
#include "effects/ImageEffectRemapColorMulti.h"
#include "effects/ImageEffectRemapColorSingleLegacy.h"
#include "effects/ImageEffectRestrictPaletteToleranceLegacy.h"
#include "support/ImageTestSupport.h"
#include "support/PixelRowSupport.h"

using namespace qbtest;

namespace {

void setColors(ImageEffect& e, const std::vector<DoubleColor>& colors) {
  e.getParamPointerAtFrame("colors", 0)->setColorListValColors(colors);
}
void setTolerance(ImageEffect& e, double t) {
  e.getParamPointerAtFrame("tolerance", 0)->setDoubleVal(t);
}

// Colours are in 0..1 with full alpha, so 1 corresponds to sample value 255 in the expected
// pixels.
const DoubleColor kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1), kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1),
    kBlue(0, 0, 1, 1);

// One enabled instance of each effect. The alpha effect has no parameters, so callers check
// parameterCount before they set a tolerance or colours.
std::vector<std::unique_ptr<ImageEffect>> everyEffect() {
  std::vector<std::unique_ptr<ImageEffect>> effects;
  effects.push_back(std::make_unique<ImageEffectRemapColorMulti>(true));
  effects.push_back(std::make_unique<ImageEffectRemapColorSingleLegacy>(true));
  effects.push_back(std::make_unique<ImageEffectRestrictPaletteToleranceLegacy>(true));
  effects.push_back(std::make_unique<ImageEffectColorKey>(true));
  effects.push_back(std::make_unique<ImageEffectAlphaFullOrNone>(true));
  return effects;
}

// Each row holds an effect's type id, name, default colours, whether its list can be edited, and
// the list's minimum length. A maximum of zero or less is expected for every list. All four
// effects share a 0.1 tolerance in 0..1, and only the palette effect has a third parameter, the
// mask, which is off by default.
TEST(ColorToleranceEffectsTest, StoredFormOfEachEffect) {
  struct Case {
    std::unique_ptr<ImageEffect> effect;
    int typeId;
    const char* name;
    std::vector<DoubleColor> colors;
    bool editable;
    int minCount;
    bool hasMask;
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<ImageEffectRemapColorMulti>(true), 23, "Remap Colors",
                   {kBlack, kWhite}, true, 2, false});
  cases.push_back({std::make_unique<ImageEffectRemapColorSingleLegacy>(true), 9, "Remap Color",
                   {kBlack, kWhite}, false, 2, false});
  cases.push_back({std::make_unique<ImageEffectRestrictPaletteToleranceLegacy>(true), 10,
                   "Restrict Color Palette", {kBlack}, true, 1, true});
  cases.push_back({std::make_unique<ImageEffectColorKey>(true), 7, "Color Key", {kGreen}, true, 1,
                   false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageEffect& e = *c.effect;
    EXPECT_EQ(c.typeId, e.getTypeId());
    EXPECT_STREQ(c.name, e.getName());
    EXPECT_EQ(1, e.getVersion());
    ASSERT_EQ(c.hasMask ? 3 : 2, e.parameterCount());
    const LxParameter& colors = e.keyframes[0].params[0];
    EXPECT_EQ("colors", colors.name);
    EXPECT_EQ("Colors", colors.label);
    EXPECT_EQ(c.colors, colors.getColorListValColors());
    EXPECT_EQ(c.editable, colors.getColorListValData().editable);
    EXPECT_EQ(c.minCount, colors.getColorListValData().minCount);
    EXPECT_GE(0, colors.getColorListValData().maxCount);
    const LxParameter& tolerance = e.keyframes[0].params[1];
    EXPECT_EQ("tolerance", tolerance.name);
    EXPECT_EQ("Tolerance", tolerance.label);
    EXPECT_DOUBLE_EQ(0.1, tolerance.getDoubleVal());
    EXPECT_DOUBLE_EQ(0.0, tolerance.getDoubleValData().min);
    EXPECT_DOUBLE_EQ(1.0, tolerance.getDoubleValData().max);
    if (c.hasMask) {
      EXPECT_EQ("mask", e.keyframes[0].params[2].name);
      EXPECT_EQ("Mask Unmatched Colors", e.keyframes[0].params[2].label);
      EXPECT_FALSE(e.keyframes[0].params[2].getBoolVal());
    }
    // createNew must build an effect of the same type.
    std::unique_ptr<ImageEffect> fresh(e.createNew());
    EXPECT_EQ(c.typeId, fresh->getTypeId());
  }
  ImageEffectAlphaFullOrNone alpha(false);
  EXPECT_EQ(1, alpha.getTypeId());
  EXPECT_STREQ("Disable Partial Alpha", alpha.getName());
  EXPECT_EQ(0, alpha.parameterCount());
  std::unique_ptr<ImageEffect> fresh(alpha.createNew());
  // The alpha effect built with false makes a copy that is disabled at frame 0.
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

// With the default black-to-white pair, a near-black pixel with partial alpha 80 comes out opaque
// white. A fully transparent black pixel is left as it is.
TEST(ColorToleranceEffectsTest, RemapColorsDefaultsTurnNearBlackWhite) {
  ImageEffectRemapColorMulti e(true);
  // 0.1^3 x 195074.984375 = 195.07...: 8^2 x 3 = 192 is in, 195 + 1 = 196 out.
  EXPECT_EQ((std::vector<Pixel>{{255, 255, 255, 255},
                                {255, 255, 255, 255},
                                {13, 5, 3, 255},
                                {0, 0, 0, 0},
                                {100, 0, 0, 255}}),
            applied(e, {{8, 8, 8, 255}, {0, 0, 0, 80}, {13, 5, 3, 255}, {0, 0, 0, 0},
                        {100, 0, 0, 255}}));
}

// Pairs are used in list order, so red becomes green and then blue, and a pixel that starts green
// also ends blue. The fifth colour has no partner and is ignored. At zero tolerance, red 1 does
// not match. A one-colour list forms no pair and changes nothing.
TEST(ColorToleranceEffectsTest, RemapColorsChainsPairsAndIgnoresAnOddColour) {
  ImageEffectRemapColorMulti e(true);
  setTolerance(e, 0.0);
  setColors(e, {kRed, kGreen, kGreen, kBlue, kRed});
  EXPECT_EQ((std::vector<Pixel>{{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255},
                                {1, 0, 0, 255}}),
            applied(e, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 0, 0, 255}}));
  setColors(e, {kRed});
  EXPECT_EQ((std::vector<Pixel>{{255, 0, 0, 255}}), applied(e, {{255, 0, 0, 255}}));
}

// Even at tolerance 1, a black source takes in (254,255,255) but not pure white. A pixel with
// alpha 10 is also written opaque. The single-pair effect stops at the same edge.
TEST(ColorToleranceEffectsTest, RemapColorsFullToleranceStopsShortOfWhite) {
  ImageEffectRemapColorMulti e(true);
  setTolerance(e, 1.0);
  setColors(e, {kBlack, kRed});
  EXPECT_EQ((std::vector<Pixel>{{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}}),
            applied(e, {{254, 255, 255, 255}, {0, 0, 0, 10}, {255, 255, 255, 255}}));
  ImageEffectRemapColorSingleLegacy single(true);
  setTolerance(single, 1.0);
  setColors(single, {kBlack, kRed});
  EXPECT_EQ((std::vector<Pixel>{{255, 0, 0, 255}, {255, 255, 255, 255}}),
            applied(single, {{254, 255, 255, 255}, {255, 255, 255, 255}}));
}

// Only the first pair counts, so green is not carried on to blue. A matched pixel with alpha 128
// comes out at 255. A one-colour list or an empty list leaves pixels unchanged without reading
// past the list.
TEST(ColorToleranceEffectsTest, RemapColorSingleUsesOnePairAndSurvivesAShortList) {
  ImageEffectRemapColorSingleLegacy e(true);
  setTolerance(e, 0.0);
  setColors(e, {kRed, kGreen, kGreen, kBlue});
  EXPECT_EQ((std::vector<Pixel>{{0, 255, 0, 255}, {0, 255, 0, 255}}),
            applied(e, {{255, 0, 0, 128}, {0, 255, 0, 255}}));
  setColors(e, {kRed});  // as a stored file may hold it
  EXPECT_EQ((std::vector<Pixel>{{255, 0, 0, 255}}), applied(e, {{255, 0, 0, 255}}));
  setColors(e, {});
  EXPECT_EQ((std::vector<Pixel>{{255, 0, 0, 255}}), applied(e, {{255, 0, 0, 255}}));
}

// At tolerance 1 every pixel snaps to its nearest listed colour, and its alpha, 9 here, becomes
// 255. The fully transparent pixel stays as it is.
TEST(ColorToleranceEffectsTest, RestrictPaletteSnapsMasksAndWritesFromTheList) {
  ImageEffectRestrictPaletteToleranceLegacy e(true);
  setTolerance(e, 1.0);
  setColors(e, {kBlack, kWhite, DoubleColor(0.3, 0.3, 0.3, 1)});
  // 0.3 x 255 = 76.5 is measured, 76 written.
  EXPECT_EQ((std::vector<Pixel>{{0, 0, 0, 255}, {255, 255, 255, 255}, {76, 76, 76, 255},
                                {0, 0, 0, 0}}),
            applied(e, {{20, 0, 0, 255}, {250, 200, 255, 9}, {80, 70, 75, 255}, {0, 0, 0, 0}}));
  setTolerance(e, 0.0);
  // With the mask on and zero tolerance, an unmatched pixel keeps its colour and gets alpha 0,
  // while exact black keeps alpha 255.
  e.getParamPointerAtFrame("mask", 0)->setBoolVal(true);
  // 76 is 0.75 away from the listed 76.5: not listed.
  EXPECT_EQ((std::vector<Pixel>{{0, 0, 0, 255}, {1, 0, 0, 0}, {76, 76, 76, 0},
                                {255, 255, 255, 0}}),
            applied(e, {{0, 0, 0, 255}, {1, 0, 0, 200}, {76, 76, 76, 255}, {255, 255, 255, 0}}));
}

// Black is the same distance from red and from green, so the result follows list order.
TEST(ColorToleranceEffectsTest, RestrictPaletteTakesTheFirstOfEquallyNearColours) {
  ImageEffectRestrictPaletteToleranceLegacy e(true);
  setTolerance(e, 1.0);
  setColors(e, {kRed, kGreen});
  EXPECT_EQ((std::vector<Pixel>{{255, 0, 0, 255}}), applied(e, {{0, 0, 0, 255}}));
  setColors(e, {kGreen, kRed});
  EXPECT_EQ((std::vector<Pixel>{{0, 255, 0, 255}}), applied(e, {{0, 0, 0, 255}}));
}

// A pixel near the key keeps its colour and gets alpha 0, whatever its alpha was. (20,255,0) falls
// outside 0.1. At zero tolerance only the exact key is cleared. At tolerance 1, black keys out
// even pure white, unlike the remap effects. Each listed key is tested, so red and blue are both
// cleared.
TEST(ColorToleranceEffectsTest, ColorKeyClearsNearKeysAndKeepsColour) {
  ImageEffectColorKey e(true);
  EXPECT_EQ((std::vector<Pixel>{{0, 250, 0, 0}, {20, 255, 0, 255}, {0, 255, 0, 0}}),
            applied(e, {{0, 250, 0, 255}, {20, 255, 0, 255}, {0, 255, 0, 128}}));
  setTolerance(e, 0.0);
  EXPECT_EQ((std::vector<Pixel>{{0, 254, 0, 255}, {0, 255, 0, 0}}),
            applied(e, {{0, 254, 0, 255}, {0, 255, 0, 255}}));
  setTolerance(e, 1.0);
  setColors(e, {kBlack});
  EXPECT_EQ((std::vector<Pixel>{{255, 255, 255, 0}, {9, 9, 9, 0}}),
            applied(e, {{255, 255, 255, 255}, {9, 9, 9, 3}}));
  setTolerance(e, 0.1);
  setColors(e, {kRed, kBlue});
  EXPECT_EQ((std::vector<Pixel>{{250, 0, 0, 0}, {0, 0, 250, 0}, {0, 250, 0, 255}}),
            applied(e, {{250, 0, 0, 255}, {0, 0, 250, 255}, {0, 250, 0, 255}}));
}

// Parameters straight from a file: colours outside 0..1, NaN colours and NaN
// tolerances. Nothing is read past the list and a NaN distance never matches.
TEST(ColorToleranceEffectsTest, UncheckedStoredValuesStayInBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Pixel> in = {{0, 0, 0, 255}, {255, 255, 255, 255}};
  {
    ImageEffectRestrictPaletteToleranceLegacy e(true);
    setTolerance(e, 1.0);
    setColors(e, {DoubleColor(-2, 7, nan, 1)});
    const std::vector<Pixel> out = applied(e, in);
    EXPECT_EQ(in, out);  // every distance is NaN
    setTolerance(e, 10.0);
    // A tolerance of 10 matches everything. The out-of-range colour is written clamped: -2 becomes
    // 0, 7 becomes 255, and 0.5 times 255 = 127.5 becomes 127.
    setColors(e, {DoubleColor(-2, 7, 0.5, 1)});
    EXPECT_EQ((std::vector<Pixel>{{0, 255, 127, 255}, {0, 255, 127, 255}}), applied(e, in));
  }
  {
    ImageEffectColorKey e(true);
    // A NaN tolerance matches nothing, not even the exact default key.
    setTolerance(e, nan);
    EXPECT_EQ((std::vector<Pixel>{{0, 255, 0, 255}}), applied(e, {{0, 255, 0, 255}}));
  }
  {
    ImageEffectRemapColorMulti e(true);
    setTolerance(e, 1.0);
    // Black maps to the second colour, written clamped as (0,255,0). White is too far from black
    // and stays as it is.
    setColors(e, {kBlack, DoubleColor(nan, 3, -1, 1)});
    EXPECT_EQ((std::vector<Pixel>{{0, 255, 0, 255}, {255, 255, 255, 255}}), applied(e, in));
  }
}

// Only 8-bit RGBA images are processed: every other format and depth must come through unchanged,
// and an empty image keeps a null data pointer.
TEST(ColorToleranceEffectsTest, OtherImagesAndDisabledKeyframesAreLeftAlone) {
  for (auto& e : everyEffect()) {
    SCOPED_TRACE(e->getName());
    if (e->parameterCount() > 0) setTolerance(*e, 1.0);
    for (int format : {RGBA, RGB, MONO}) {
      for (int depth : {D8, D16}) {
        if (format == RGBA && depth == D8) continue;
        const IntImage in = patternImage(5, 3, format, depth, 7);
        IntImage out = in;
        applyAt(*e, out);
        EXPECT_TRUE(sameImage(in, out));
      }
    }
    IntImage empty;
    applyAt(*e, empty);
    EXPECT_EQ(nullptr, empty.data);
    // Disabled from frame 5 on.
    e->setKeyframe(5, true, {});
    e->keyframes.back().enabled = false;
    const IntImage in = randomImage(9, 4, RGBA, D8, 3);
    IntImage before = in, at = in, after = in;
    applyAt(*e, before, 4);
    applyAt(*e, at, 5);
    applyAt(*e, after, 9);
    EXPECT_FALSE(sameImage(in, before));
    EXPECT_TRUE(sameImage(in, at));
    EXPECT_TRUE(sameImage(in, after));
  }
}

// The 67 by 41 size is odd in both directions. The first check makes sure the effect changes the
// image, so that the comparison with the single-thread run is not vacuous.
TEST(ColorToleranceEffectsTest, OneThreadEqualsTheDefaultRun) {
  const IntImage in = randomImage(67, 41, RGBA, D8, 5);
  for (auto& e : everyEffect()) {
    SCOPED_TRACE(e->getName());
    if (e->parameterCount() > 0) {
      setTolerance(*e, 0.5);
      setColors(*e, {DoubleColor(0.2, 0.4, 0.6, 1), DoubleColor(0.9, 0.1, 0.3, 1),
                     DoubleColor(0.5, 0.5, 0.5, 1)});
    }
    IntImage all = in;
    applyAt(*e, all);
    EXPECT_FALSE(sameImage(in, all));
    EXPECT_TRUE(sameImage(all, appliedOnOneThread(*e, in)));
  }
}

// Alpha above 126 becomes 255 and anything lower becomes 0, so 126 is cleared and 127 is kept.
// Colour samples are never touched.
TEST(ColorToleranceEffectsTest, DisablePartialAlphaThresholdsAt127) {
  ImageEffectAlphaFullOrNone e(true);
  EXPECT_EQ((std::vector<Pixel>{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 255}, {10, 11, 12, 255},
                                {13, 14, 15, 255}}),
            applied(e, {{1, 2, 3, 0}, {4, 5, 6, 126}, {7, 8, 9, 127}, {10, 11, 12, 200},
                        {13, 14, 15, 255}}));
}

// Rows of every length up to two vector steps and a tail: the vector and the
// pixel-by-pixel paths agree with the rule.
TEST(ColorToleranceEffectsTest, DisablePartialAlphaEveryTailLength) {
  // Each width gets its own seed. The expected value is worked out sample by sample: every fourth
  // sample, the alpha, is thresholded, and the rest are copied.
  ImageEffectAlphaFullOrNone e(true);
  for (int width = 1; width <= 19; ++width) {
    SCOPED_TRACE(width);
    const IntImage in = randomImage(width, 3, RGBA, D8, unsigned(width));
    IntImage out = in;
    applyAt(e, out);
    for (size_t i = 0; i < size_t(width) * 3 * 4; ++i) {
      const int expected = i % 4 == 3 ? (in.data[i] > 126 ? 255 : 0) : in.data[i];
      ASSERT_EQ(expected, out.data[i]) << "sample " << i;
    }
  }
}

}  // namespace
