/*
 * Checks the Colorize effect: its stored parameters and defaults, how switching version hides one
 * of two settings in every keyframe, and its output. Version 2 blends the single list colour over
 * each pixel through blendPixelRGBA8 at opacity pixel alpha × amount / 255, in the mode mapped
 * from the "blend" choice. Version 1, built by the legacy helper, instead follows the "style"
 * choice: Hue tints every pixel, Solid mixes visible pixels toward the colour. Expected pixels
 * come from literal tables or from redoing the blend per pixel with the same helpers. The later
 * tests check that RGB input, other formats, bad stored values and a single-threaded run agree
 * with the default path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/ImageEffectColorize.h"
#include "std_core/BlendModes.h"
#include "support/ImageTestSupport.h"
#include "support/PixelRowSupport.h"

using namespace qbtest;

namespace {

// Writes through the parameter found for frame 0, so this and the helpers below change only what
// is in force at frame 0.
void setAmount(ImageEffect& e, double a) { e.getParamPointerAtFrame("amount", 0)->setDoubleVal(a); }
void setColor(ImageEffect& e, const DoubleColor& c) {
  // Replaces the whole colour list with a one-entry list.
  e.getParamPointerAtFrame("color", 0)->setColorListValColors({c});
}
// Stores the raw index without range checks, which lets tests push indexes past the end of a
// choice list.
void setChoice(ImageEffect& e, const char* key, int index) {
  e.getParamPointerAtFrame(key, 0)->setChoiceValIndex(index);
}
// A version-1 effect with the given style and amount, colour red.
ImageEffectColorize legacy(int style, double amount) {
  // The colour is left at its default opaque red (1, 0, 0, 1), as StoredForm checks.
  ImageEffectColorize e(true);
  // The version is switched before the style and amount are written, so those writes land on the
  // version-1 parameter set.
  e.setVersion(1);
  setChoice(e, "style", style);
  setAmount(e, amount);
  return e;
}

}  // namespace

TEST(ImageEffectColorizeTest, StoredForm) {
  ImageEffectColorize e(true);
  // Type id 4 and version 2, the version a freshly built effect reports.
  EXPECT_EQ(4, e.getTypeId());
  EXPECT_STREQ("Colorize", e.getName());
  EXPECT_EQ(2, e.getVersion());
  ASSERT_EQ(4, e.parameterCount());
  const auto& p = e.keyframes[0].params;
  EXPECT_EQ("color", p[0].name);
  EXPECT_EQ("Color", p[0].label);
  EXPECT_EQ(std::vector<DoubleColor>{DoubleColor(1, 0, 0, 1)}, p[0].getColorListValColors());
  EXPECT_FALSE(p[0].getColorListValData().editable);
  EXPECT_EQ(1, p[0].getColorListValData().minCount);
  EXPECT_GE(0, p[0].getColorListValData().maxCount);
  EXPECT_EQ("style", p[1].name);
  EXPECT_EQ("Coloring Style", p[1].label);
  EXPECT_EQ((std::vector<std::string>{"Hue", "Solid"}), p[1].getChoiceValData().choices);
  EXPECT_EQ(1, p[1].getChoiceValIndex());
  EXPECT_EQ("blend", p[2].name);
  EXPECT_EQ("Blend Mode", p[2].label);
  EXPECT_EQ((std::vector<std::string>{"Standard", "Screen", "Overlay", "Hue", "Add", "Multiply",
                                      "Soft Light", "Hard Light", "Darken", "Lighten"}),
            p[2].getChoiceValData().choices);
  EXPECT_EQ(0, p[2].getChoiceValIndex());
  // Choice index i maps to blend mode id i, which the Case table in the next-but-one test relies
  // on when it pairs index 5 with mode 5.
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), e.blendModeIds);
  EXPECT_EQ("amount", p[3].name);
  EXPECT_EQ("Amount", p[3].label);
  EXPECT_DOUBLE_EQ(1.0, p[3].getDoubleVal());
  EXPECT_TRUE(p[3].getDoubleValData().hasMin && p[3].getDoubleValData().hasMax);
  EXPECT_DOUBLE_EQ(0.0, p[3].getDoubleValData().min);
  EXPECT_DOUBLE_EQ(1.0, p[3].getDoubleValData().max);
  EXPECT_EQ(2, p[3].displayHint);
  // copyEffect hands back an owned raw pointer, released by the delete below; the copy must keep
  // the type id.
  ImageEffect* copy = copyEffect(e);
  EXPECT_EQ(4, copy->getTypeId());
  delete copy;
}

TEST(ImageEffectColorizeTest, VersionShowsItsOwnSettingsInEveryKeyframe) {
  ImageEffectColorize e(true);
  EXPECT_TRUE(e.keyframes[0].params[1].hidden);
  EXPECT_FALSE(e.keyframes[0].params[2].hidden);
  // A second keyframe at frame 10 exists before the version switch, so the loop proves the switch
  // reaches keyframes created earlier.
  e.setKeyframe(10, true, {});
  e.setVersion(1);
  ASSERT_EQ(2u, e.keyframes.size());
  // Param 1 is "style" and param 2 is "blend": version 1 shows style and hides blend, and version
  // 2 does the reverse.
  for (const EffectKeyframe& k : e.keyframes) {
    EXPECT_FALSE(k.params[1].hidden);
    EXPECT_TRUE(k.params[2].hidden);
  }
  e.setVersion(2);
  for (const EffectKeyframe& k : e.keyframes) {
    EXPECT_TRUE(k.params[1].hidden);
    EXPECT_FALSE(k.params[2].hidden);
  }
}

TEST(ImageEffectColorizeTest, CurrentVersionBlendsAtAmountTimesOwnAlpha) {
  ImageEffectColorize e(true);
  // The opaque pixel becomes pure red. The alpha-0 pixel keeps even its colour because its opacity
  // is 1 × 0 / 255 = 0.
  EXPECT_EQ((std::vector<Pixel>{{255, 0, 0, 255}, {10, 20, 30, 0}, {170, 0, 84, 191}}),
            applied(e, {{12, 200, 40, 255}, {10, 20, 30, 0}, {0, 0, 255, 128}}));

  const IntImage in = randomImage(23, 7, RGBA, D8, 5);
  // With amount 0 every opacity is 0, so a random image must come back unchanged.
  setAmount(e, 0.0);
  IntImage out = in;
  applyAt(e, out);
  EXPECT_TRUE(sameImage(in, out));

  // Each pixel against the colour's blend with opacity (alpha x amount) / 255
  // in the chosen mode; index 12 is past the list and acts as "Standard".
  struct Case {
    // The raw "blend" choice stored.
    int index;
    // The blend mode id the effect is expected to use for that index.
    int mode;
    double amount;
  };
  // Index 12 is past the ten choices and must behave as mode 0.
  for (const Case& c : {Case{5, 5, 0.6}, Case{9, 9, 0.35}, Case{2, 2, 1.0}, Case{12, 0, 0.7}}) {
    SCOPED_TRACE(c.index);
    setAmount(e, c.amount);
    setChoice(e, "blend", c.index);
    // The colour's own 0.3 alpha plays no part: the expected colour below replaces it with pixel
    // alpha × amount.
    setColor(e, DoubleColor(0.2, 0.9, 0.45, 0.3));
    out = in;
    applyAt(e, out);
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x) {
        Samples s = samplesAt(in, x, y);
        uint8_t px[4] = {uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2]), uint8_t(s[3])};
        // Computed in float. For example, pixel alpha 200 at amount 0.6 gives 120, so the opacity
        // is 120 / 255 ≈ 0.47.
        const float alpha = float(s[3]) * float(c.amount);
        blendPixelRGBA8(px, DoubleColor(0.2, 0.9, 0.45, double(alpha) / 255.0), c.mode);
        // ASSERT stops at the first differing pixel and prints its coordinates.
        ASSERT_EQ((Samples{px[0], px[1], px[2], px[3]}), samplesAt(out, x, y)) << x << "," << y;
      }
  }
}

TEST(ImageEffectColorizeTest, LegacySolidMixesVisiblePixels) {
  ImageEffectColorize e = legacy(1, 0.5);
  // Amount 0.5 mixes half-way to red with truncation. White goes to R 255, G 0.5 × 255 = 127.5 →
  // 127. The alpha-9 pixel {0,127,127} gives R 127.5 → 127 and G 63.5 → 63, keeping alpha 9. The
  // alpha-0 pixel is not touched.
  EXPECT_EQ((std::vector<Pixel>{{255, 127, 127, 255}, {255, 255, 255, 0}, {127, 63, 63, 9}}),
            applied(e, {{255, 255, 255, 255}, {255, 255, 255, 0}, {0, 127, 127, 9}}));
  // A style index past "Solid" changes nothing.
  setChoice(e, "style", 2);
  // Style index 2 is past "Solid", so no branch applies and the pixel is returned as given.
  EXPECT_EQ((std::vector<Pixel>{{1, 2, 3, 255}}), applied(e, {{1, 2, 3, 255}}));
}

TEST(ImageEffectColorizeTest, LegacyHueTintsEveryPixel) {
  ImageEffectColorize e = legacy(0, 1.0);
  // Greys take red's hue and full saturation at their own lightness; the
  // transparent pixel is tinted too and keeps alpha 0.
  const std::vector<Pixel> greys = {{64, 64, 64, 255}, {128, 128, 128, 255}, {200, 200, 200, 0}};
  const std::vector<Pixel> out = applied(e, greys);
  for (size_t i = 0; i < greys.size(); ++i) {
    SCOPED_TRACE(i);
    const Pixel& o = out[i];
    // Red rises, green and blue fall equally, and the mean of red and green stays at the grey
    // level, so (max + min) / 2 lightness is kept.
    EXPECT_GT(o[0], greys[i][0]);
    EXPECT_EQ(o[1], o[2]);
    EXPECT_LT(o[1], greys[i][1]);
    EXPECT_NEAR(greys[i][0], (o[0] + o[1]) / 2.0, 1.0);
    // Alpha is never changed by the hue tint, not even on the transparent pixel.
    EXPECT_EQ(greys[i][3], o[3]);
  }
  // The hue moves in degrees without wrapping: blue (240) half way to red (0)
  // is green (120), not magenta.
  ImageEffectColorize half = legacy(0, 0.5);
  // The pixel's alpha of 7 passes through unchanged.
  EXPECT_EQ((std::vector<Pixel>{{0, 255, 0, 7}}), applied(half, {{0, 0, 255, 7}}));
}

TEST(ImageEffectColorizeTest, RgbImagesBlendAsOpaqueAndKeepTheirSize) {
  IntImage rgbaIn = randomImage(9, 5, RGBA, D8, 8);
  // Alpha is forced to 255 first, because an RGB image has no alpha and is compared as if opaque.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      Samples s = samplesAt(rgbaIn, x, y);
      s[3] = 255;
      setSamples(rgbaIn, x, y, s);
    }
  const IntImage rgbIn = converted(rgbaIn, RGB, D8);
  ImageEffectColorize current(true);
  setChoice(current, "blend", 5);
  ImageEffectColorize solid = legacy(1, 0.4);
  ImageEffectColorize hue = legacy(0, 0.4);
  // All three paths must agree: version 2 in mode 5, legacy Solid and legacy Hue.
  for (ImageEffectColorize* e : {&current, &solid, &hue}) {
    IntImage a = rgbaIn, b = rgbIn;
    applyAt(*e, a);
    applyAt(*e, b);
    // The RGBA result is converted to RGB before comparison, since b keeps its three-channel
    // format.
    EXPECT_TRUE(sameImage(converted(a, RGB, D8), b));
  }
}

TEST(ImageEffectColorizeTest, OtherImagesAndBadStoredValuesAreSafe) {
  ImageEffectColorize current(true);
  ImageEffectColorize solid = legacy(1, 0.5);
  ImageEffectColorize hue = legacy(0, 0.5);
  for (ImageEffectColorize* e : {&current, &solid, &hue}) {
    // 16-bit RGBA, 8-bit mono and an empty image must all pass through untouched.
    for (const IntImage& in : {randomImage(4, 3, RGBA, D16, 1), randomImage(4, 3, MONO, D8, 2),
                               IntImage()}) {
      IntImage out = in;
      applyAt(*e, out);
      EXPECT_TRUE(sameImage(in, out));
    }
    const IntImage in = randomImage(6, 4, RGBA, D8, 3);
    // A disabled keyframe, then an empty stored colour list.
    e->keyframes[0].enabled = false;
    IntImage out = in;
    applyAt(*e, out);
    EXPECT_TRUE(sameImage(in, out));
    e->keyframes[0].enabled = true;
    e->getParamPointerAtFrame("color", 0)->setColorListValColors({});
    // out still equals in here, so the comparison shows that an empty colour list also leaves
    // pixels alone.
    applyAt(*e, out);
    EXPECT_TRUE(sameImage(in, out));
    // NaN amounts and colours run clean (the sanitizers watch every store).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // There are no expectations for the NaN and out-of-range values; the run only has to finish.
    // Amount 3.0 lies above the stored 0..1 range.
    setColor(*e, DoubleColor(nan, 2.0, -1.0, 1.0));
    setAmount(*e, nan);
    applyAt(*e, out);
    setAmount(*e, 3.0);
    applyAt(*e, out);
  }
}

TEST(ImageEffectColorizeTest, OneThreadEqualsTheDefaultRun) {
  // The odd sizes 61 × 47 make it unlikely that work splits evenly across threads.
  const IntImage in = randomImage(61, 47, RGBA, D8, 4);
  ImageEffectColorize current(true);
  setChoice(current, "blend", 6);
  setAmount(current, 0.7);
  ImageEffectColorize solid = legacy(1, 0.3);
  ImageEffectColorize hue = legacy(0, 0.3);
  for (ImageEffectColorize* e : {&current, &solid, &hue}) {
    IntImage all = in;
    applyAt(*e, all);
    // appliedOnOneThread is the reference; the default run must match it exactly.
    EXPECT_TRUE(sameImage(all, appliedOnOneThread(*e, in)));
  }
}
