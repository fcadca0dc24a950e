/*
 * Tests the auto gradation effect, which bins pixels by luminance with cuts taken from a histogram
 * of visible pixels, paints each bin one step of a colour ramp, then optionally runs a majority
 * filter. Helpers set levels and smoothing by parameter index, apply a fresh or given effect to a
 * copy, build images whose pixels have exact luminances, and call the static thresholds on a
 * 255-bin histogram. The tests cover identity and versions, luminance rounding, ramp
 * interpolation, thresholds, whole images, smoothing, and colour lists with fewer than two
 * entries.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "effects/ImageEffectAutoGradation.h"
#include "effects/MajorityFilter.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// Index 1 is levels and index 2 smoothing; the colour list at index 0 is left at its default.
void setParams(ImageEffectAutoGradation& effect, int levels, double smoothing = 0.0) {
  effect.keyframes[0].params[1].setIntVal(levels);
  effect.keyframes[0].params[2].setDoubleVal(smoothing);
}

IntImage applied(ImageEffectAutoGradation& effect, const IntImage& start) {
  IntImage image = start;
  const EffectApplyParameters p;
  effect.applyEffectInternal(&image, &p);
  return image;
}

IntImage applied(const IntImage& start, int levels, double smoothing = 0.0) {
  ImageEffectAutoGradation effect(true);
  setParams(effect, levels, smoothing);
  return applied(effect, start);
}

// An opaque pixel of luminance y: grey, its blue raised where the sum of the
// weights falls just short of 1 (grey 128 has luminance 127).
Samples ofLuminance(int y) {
  // Starting at blue = y and raising it finds the pixel nearest to grey that hits y exactly, since
  // a pure grey can land one short.
  for (int b = y; b < 256; ++b)
    if (ImageEffectAutoGradation::luminance(uint8_t(y), uint8_t(y), uint8_t(b)) == y)
      return {y, y, b, 255};
  ADD_FAILURE() << "no pixel of luminance " << y;
  return {0, 0, 0, 255};
}

// Pixels of the given luminances, w per row.
IntImage greys(const std::vector<int>& values, int w) {
  // Integer division drops a trailing partial row; 255 values at w = 15 give exactly 17 rows.
  const int h = int(values.size()) / w;
  IntImage image(w, h, RGBA, D8);
  for (int i = 0; i < w * h; ++i) setSamples(image, i % w, i / w, ofLuminance(values[size_t(i)]));
  return image;
}

std::vector<int32_t> thresholdsOf(const std::vector<int>& luminances, int levels) {
  // Bins 0..254 only; the highest luminance, that of white, is 254.
  int32_t counts[255] = {};
  for (int y : luminances) ++counts[y];
  return ImageEffectAutoGradation::thresholds(counts, levels);
}

}  // namespace

TEST(ImageEffectAutoGradation, IdentityParametersAndVersion) {
  ImageEffectAutoGradation effect(true);
  EXPECT_STREQ(effect.getName(), "Auto Gradation");
  EXPECT_EQ(effect.getTypeId(), 6);
  EXPECT_EQ(effect.getVersion(), 2);
  ASSERT_EQ(effect.parameterCount(), 3);
  const auto& params = effect.keyframes[0].params;
  EXPECT_EQ(params[0].name, "colors");
  EXPECT_EQ(params[0].label, "Colors");
  const ColorListValData& colors = params[0].getColorListValData();
  ASSERT_EQ(colors.colors.size(), 2u);
  EXPECT_EQ(colors.colors[0].r, 0.3);
  EXPECT_EQ(colors.colors[1].b, 0.7);
  EXPECT_FALSE(colors.editable);
  EXPECT_EQ(colors.minCount, 2);
  EXPECT_LT(colors.maxCount, 1);
  EXPECT_EQ(params[1].name, "levels");
  EXPECT_EQ(params[1].label, "Gradations");
  EXPECT_EQ(params[1].getIntValData().value, 4);
  EXPECT_EQ(params[1].getIntValData().min, 2);
  EXPECT_EQ(params[1].getIntValData().max, 64);
  EXPECT_EQ(params[2].name, "smoothing");
  EXPECT_EQ(params[2].displayHint, 2);
  EXPECT_EQ(params[2].getDoubleValData().max, 2.0);

  // A stored version 1 stays 1 and applies the same way.
  const IntImage start = randomImage(19, 7, RGBA, D8, 4);
  // setVersion(1) keeps version 1, and the output must match version 2 on a random image.
  ImageEffectAutoGradation old(true);
  old.setVersion(1);
  EXPECT_EQ(old.getVersion(), 1);
  EXPECT_TRUE(sameImage(applied(old, start), applied(effect, start)));
  std::unique_ptr<ImageEffect> fresh(effect.createNew());
  EXPECT_EQ(fresh->getVersion(), 2);
}

TEST(ImageEffectAutoGradation, LuminanceAndGradation) {
  // The weights' products fall just short of the grey for some values.
  EXPECT_EQ(ImageEffectAutoGradation::luminance(255, 255, 255), 254);
  EXPECT_EQ(ImageEffectAutoGradation::luminance(100, 100, 100), 100);
  EXPECT_EQ(ImageEffectAutoGradation::luminance(128, 128, 128), 127);
  EXPECT_EQ(ImageEffectAutoGradation::luminance(255, 0, 0), 76);   // 76.245
  EXPECT_EQ(ImageEffectAutoGradation::luminance(0, 0, 255), 29);   // 29.07
  const LxRGBColor a(76.5f, 76.5f, 76.5f);
  const LxRGBColor b(178.5f, 178.5f, 178.5f);
  // Steps are (178.5 - 76.5) / 3 = 34 apart, giving 76.5, 110.5, 144.5 and 178.5; one step yields
  // just the first colour.
  const GrowArray<LxRGBColor> four = ImageEffectAutoGradation::gradation(a, b, 4);
  ASSERT_EQ(four.count, 4);
  EXPECT_EQ(four[1], LxRGBColor(110.5f, 110.5f, 110.5f));
  EXPECT_EQ(four[3], LxRGBColor(178.5f, 178.5f, 178.5f));
  const GrowArray<LxRGBColor> one = ImageEffectAutoGradation::gradation(a, b, 1);
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(one[0], a);
}

TEST(ImageEffectAutoGradation, ThresholdsFromTheHistogram) {
  std::vector<int> half(20, 0);
  half.insert(half.end(), 20, 128);
  EXPECT_EQ(thresholdsOf(half, 4), (std::vector<int32_t>{0, 0, 128, 129}));
  // Nine pixels all at 100 give cuts 100, 101, 102 after the leading 0, and an empty histogram
  // gives only the 0.
  EXPECT_EQ(thresholdsOf(std::vector<int>(9, 100), 4), (std::vector<int32_t>{0, 100, 101, 102}));
  EXPECT_EQ(thresholdsOf({}, 4), (std::vector<int32_t>{0}));
  std::vector<int> even;
  for (int y = 0; y < 255; ++y) even.push_back(y);
  // One pixel per luminance 0..254: the cuts land near each quarter, at 63, 127 and 191.
  EXPECT_EQ(thresholdsOf(even, 4), (std::vector<int32_t>{0, 63, 127, 191}));
}

TEST(ImageEffectAutoGradation, DefaultsOnImages) {
  // Evenly spread luminances: four steps of about a quarter each.
  std::vector<int> even;
  for (int y = 0; y < 255; ++y) even.push_back(y);
  const IntImage spread = applied(greys(even, 15), 4);
  std::map<Samples, int> seen;
  for (int i = 0; i < 255; ++i) ++seen[samplesAt(spread, i % 15, i / 15)];
  ASSERT_EQ(seen.size(), 4u);
  for (int v : {76, 110, 144, 178}) {
    const Samples grey{v, v, v, 255};
    // 255 pixels cannot split evenly four ways, hence the tolerance of 2 around 64.
    EXPECT_NEAR(seen[grey], 64, 2) << v;
  }

  // Half black, half luminance 128: steps 1 and 2, neither end colour.
  std::vector<int> half(8, 0);
  half.insert(half.end(), 8, 128);
  const IntImage halves = applied(greys(half, 4), 4);
  // Black lands on step 1 and luminance 128 on step 2, as the cuts 0, 0, 128, 129 found above for
  // the same half-and-half split give: 0 reaches the second cut, 128 the third.
  EXPECT_EQ(samplesAt(halves, 0, 0), (Samples{110, 110, 110, 255}));
  EXPECT_EQ(samplesAt(halves, 0, 3), (Samples{144, 144, 144, 255}));

  // One luminance: every pixel step 1; a transparent pixel is recoloured by
  // its own luminance (249, the last step) and keeps alpha 0.
  IntImage single = greys(std::vector<int>(6, 100), 3);
  // Alpha 0 keeps this pixel out of the histogram, so the cuts come from the five pixels at 100
  // alone.
  setSamples(single, 2, 1, {250, 250, 250, 0});
  const IntImage out = applied(single, 4);
  EXPECT_EQ(samplesAt(out, 0, 0), (Samples{110, 110, 110, 255}));
  EXPECT_EQ(samplesAt(out, 2, 1), (Samples{178, 178, 178, 0}));

  // Nothing counted (all transparent): one step, colour A.
  const IntImage hidden = applied(filledImage(2, 2, RGBA, D8, {200, 90, 30, 0}), 4);
  // An empty histogram gives thresholds {0}, a single step, so colour A: 0.3 · 255 = 76.5, written
  // as 76.
  EXPECT_EQ(samplesAt(hidden, 1, 1), (Samples{76, 76, 76, 0}));
}

TEST(ImageEffectAutoGradation, SmoothingRunsTheMajorityFilter) {
  const IntImage start = randomImage(21, 9, RGBA, D8, 6);
  // Smoothing 0 matches leaving it unset; 2.0 matches running smoothImageByMajority with 2.0 on
  // the unsmoothed result.
  EXPECT_TRUE(sameImage(applied(start, 5, 0.0), applied(start, 5)));
  IntImage expected = applied(start, 5);
  qb::smoothImageByMajority(&expected, 2.0f);
  EXPECT_TRUE(sameImage(applied(start, 5, 2.0), expected));
}

TEST(ImageEffectAutoGradation, ShortStoredColourLists) {
  const IntImage start = randomImage(7, 5, RGBA, D8, 8);
  ImageEffectAutoGradation none(true);
  none.keyframes[0].params[0].setColorListValColors({});
  EXPECT_TRUE(sameImage(applied(none, start), start));

  ImageEffectAutoGradation one(true);
  // A single colour paints every pixel 0.2, 0.4, 0.6 times 255 = 51, 102, 153 whatever its
  // luminance, keeping its alpha.
  one.keyframes[0].params[0].setColorListValColors({DoubleColor(0.2, 0.4, 0.6, 1.0)});
  const IntImage out = applied(one, start);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(samplesAt(out, x, y), (Samples{51, 102, 153, samplesAt(start, x, y)[3]}));
}
