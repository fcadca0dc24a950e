#include <gtest/gtest.h>

#include <memory>

#include "effects/ImageEffectColorAdjustments.h"
#include "effects/IntImageModContrast.h"
#include "effects/IntImageModExposure.h"
#include "effects/IntImageModHueShift.h"
#include "effects/IntImageModSaturation.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// The four adjustments by hand, in the given order of hue shift (h),
// saturation (s), exposure (e) and contrast (c).
IntImage adjustedByHand(IntImage img, double h, double s, double e, double c,
                        const std::string& order = "hsec") {
  for (char step : order) {
    if (step == 'h') IntImageModHueShift(h).apply(&img, nullptr);
    if (step == 's') IntImageModSaturation(s).apply(&img, nullptr);
    if (step == 'e') IntImageModExposure(e).apply(&img, nullptr);
    if (step == 'c') IntImageModContrast(c, 35.0).apply(&img, nullptr);
  }
  return img;
}

void setValue(ImageEffect& effect, const char* key, double v, int frame = 0) {
  effect.getParamPointerAtFrame(key, frame)->setDoubleVal(v);
}

TEST(ImageEffectColorAdjustmentsTest, StoredForm) {
  ImageEffectColorAdjustments effect(false);
  EXPECT_EQ(21, effect.getTypeId());
  EXPECT_STREQ("Color Adjustments", effect.getName());
  EXPECT_EQ(1, effect.getVersion());
  ASSERT_EQ(4, effect.parameterCount());
  const char* keys[] = {"exposure", "contrast", "saturation", "hueshift"};
  const char* labels[] = {"Exposure", "Contrast", "Saturation", "Hue Shift"};
  const int32_t positions[] = {effect.exposureIndex, effect.contrastIndex,
                               effect.saturationIndex, effect.hueShiftIndex};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(i, positions[i]);
    const LxParameter& p = effect.keyframes[0].params[size_t(i)];
    EXPECT_EQ(keys[i], p.name);
    EXPECT_EQ(labels[i], p.label);
    EXPECT_EQ(LxParameter::TYPE_DOUBLE, p.myType);
    EXPECT_EQ(2, p.displayHint);
    const DoubleValData& v = p.getDoubleValData();
    EXPECT_EQ(50.0, v.value);
    EXPECT_TRUE(v.hasMin);
    EXPECT_TRUE(v.hasMax);
    EXPECT_EQ(0.0, v.min);
    EXPECT_EQ(100.0, v.max);
  }
  std::unique_ptr<ImageEffect> fresh(effect.createNew());
  EXPECT_EQ(21, fresh->getTypeId());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

// Hue shift, saturation, exposure, contrast (origin 35), in that order, at both
// depths; the order shows (contrast first gives another picture). The effect
// does not look at its enabled flag.
TEST(ImageEffectColorAdjustmentsTest, AppliesTheFourInOrder) {
  for (int depth : {D8, D16}) {
    ImageEffectColorAdjustments effect(false);
    setValue(effect, "hueshift", 31.0);
    setValue(effect, "saturation", 64.0);
    setValue(effect, "exposure", 41.0);
    setValue(effect, "contrast", 77.0);
    const IntImage in = randomImage(23, 9, RGBA, depth, 4);
    const IntImage out = appliedAtFrame0(effect, in);
    EXPECT_TRUE(sameImage(adjustedByHand(in, 31.0, 64.0, 41.0, 77.0), out));
    EXPECT_FALSE(sameImage(adjustedByHand(in, 31.0, 64.0, 41.0, 77.0, "chse"), out));
  }
}

// With every value at 50 every grey level comes back unchanged at 8 bits.
TEST(ImageEffectColorAdjustmentsTest, NeutralValuesKeepGreys) {
  ImageEffectColorAdjustments effect(true);
  IntImage greys(256, 1, RGBA, D8);
  for (int x = 0; x < 256; ++x) setSamples(greys, x, 0, {x, x, x, 255 - x});
  EXPECT_TRUE(sameImage(greys, appliedAtFrame0(effect, greys)));
}

// Exposure 0 at frame 0 and 100 at frame 10: frame 5 applies the interpolated
// 50 (no exposure change), the ends apply their own values.
TEST(ImageEffectColorAdjustmentsTest, ReadsValuesAtTheFrame) {
  ImageEffectColorAdjustments effect(true);
  setValue(effect, "exposure", 0.0);
  effect.setKeyframe(10, true, {});
  setValue(effect, "exposure", 100.0, 10);
  const IntImage in = randomImage(11, 7, RGBA, D8, 9);
  for (const auto& [frame, exposure] : {std::pair<int, double>{0, 0.0}, {5, 50.0}, {3, 30.0},
                                        {10, 100.0}, {12, 100.0}}) {
    IntImage out = in;
    const EffectApplyParameters rec = recordAtFrame(frame);
    effect.applyEffectInternal(&out, &rec);
    EXPECT_TRUE(sameImage(adjustedByHand(in, 50.0, 50.0, exposure, 50.0), out)) << frame;
  }
}

}  // namespace
