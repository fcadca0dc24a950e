/*
 * Tests the legacy auto colour-limit effect on small one-row RGBA images. applied builds a fresh
 * enabled effect, writes the single levels parameter on keyframe 0 and runs it on a copy, so every
 * call starts from the same state; rowOf lays sample lists out left to right. The checks cover the
 * stored identity and parameter range, one colour giving the mean of the visible pixels, and
 * grey-ramp seeds being refined by the pixels they gather.
 */
#include <gtest/gtest.h>

#include <memory>

#include "effects/ImageEffectAutoColorLegacy.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// No clamping happens here: 0, -7 and 200 reach the effect as written, which the tests below rely
// on.
IntImage applied(const IntImage& start, int levels) {
  ImageEffectAutoColorLegacy effect(true);
  effect.keyframes[0].params[0].setIntVal(levels);
  IntImage image = start;
  const EffectApplyParameters p;
  effect.applyEffectInternal(&image, &p);
  return image;
}

IntImage rowOf(const std::vector<Samples>& pixels) {
  IntImage image(int(pixels.size()), 1, RGBA, D8);
  for (size_t x = 0; x < pixels.size(); ++x) setSamples(image, int(x), 0, pixels[x]);
  return image;
}

}  // namespace

TEST(ImageEffectAutoColorLegacy, IdentityAndParameter) {
  ImageEffectAutoColorLegacy effect(true);
  EXPECT_STREQ(effect.getName(), "Auto Limit Colors");
  EXPECT_EQ(effect.getTypeId(), 8);
  EXPECT_EQ(effect.getVersion(), 1);
  ASSERT_EQ(effect.parameterCount(), 1);
  const LxParameter& levels = effect.keyframes[0].params[0];
  EXPECT_EQ(levels.name, "levels");
  EXPECT_EQ(levels.label, "Color Count");
  EXPECT_EQ(levels.getIntValData().value, 4);
  EXPECT_EQ(levels.getIntValData().min, 1);
  EXPECT_EQ(levels.getIntValData().max, 64);
  std::unique_ptr<ImageEffect> fresh(effect.createNew());
  EXPECT_TRUE(fresh->isEnabledAtFrame(0));
}

TEST(ImageEffectAutoColorLegacy, OneColourIsTheMeanAndStoredZeroActsAsOne) {
  // Means of the visible pixels (112 / 3, 70 / 3, 284 / 3) = (37.3, 23.3,
  // 94.7); the hidden pixel takes it too.
  const IntImage start =
      rowOf({{0, 0, 0, 255}, {10, 20, 30, 255}, {102, 50, 254, 9}, {77, 1, 1, 0}});
  const IntImage one = applied(start, 1);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(samplesAt(one, x, 0), (Samples{37, 23, 94, samplesAt(start, x, 0)[3]}));
  EXPECT_TRUE(sameImage(applied(start, 0), one));
  EXPECT_TRUE(sameImage(applied(start, -7), one));
}

TEST(ImageEffectAutoColorLegacy, GreyRampSeedsRefineToTheImage) {
  // Pixels at the L = 4 ramp (0, 63, 127, 191) stay; 255 is never a seed, so
  // a white pixel joins the 191 cluster and moves its mean.
  const IntImage ramp = rowOf({{0, 0, 0, 255}, {63, 63, 63, 255}, {127, 127, 127, 255},
                               {191, 191, 191, 255}});
  EXPECT_TRUE(sameImage(applied(ramp, 4), ramp));
  const IntImage withWhite = rowOf({{0, 0, 0, 255}, {63, 63, 63, 255}, {127, 127, 127, 255},
                                    {191, 191, 191, 255}, {255, 255, 255, 255}});
  const IntImage out = applied(withWhite, 4);
  // The 191 cluster now holds 191 and 255, so its mean is (191 + 255) / 2 = 223.
  EXPECT_EQ(samplesAt(out, 3, 0), (Samples{223, 223, 223, 255}));
  EXPECT_EQ(samplesAt(out, 4, 0), (Samples{223, 223, 223, 255}));
  EXPECT_TRUE(sameImage(applied(withWhite, 200), applied(withWhite, 64)));
}
