/*
 * Checks the Glow effect through its stored parameters and through the pixels it produces. Most
 * tests paint an opaque white square on transparency and read the halo to its left, one alpha per
 * distance from the square. Parameters are changed on keyframe 0 by key before each run at frame
 * 0. The keyframe setters are checked against a second keyframe, and a death test stops 16-bit
 * input.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects/ImageEffectGlow.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// 32 x 32 transparent black with an opaque white square at 10..19.
IntImage squareImage() {
  // Every pixel starts at alpha 0, so only the square counts as content to glow from.
  IntImage img = filledImage(32, 32, RGBA, D8, {0, 0, 0, 0});
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) setSamples(img, x, y, {255, 255, 255, 255});
  return img;
}

void setDouble(ImageEffectGlow& glow, const char* key, double v) {
  // Only frame 0 is written; every test here has a single keyframe unless it adds one itself.
  glow.getParamPointerAtFrame(key, 0)->setDoubleVal(v);
}

// Alphas of row 14 left of the square, at ceiling distances 1..6.
std::vector<int> haloAlphas(const IntImage& img) {
  std::vector<int> alphas;
  // Column 10 is the square's left edge, so column 10 - c is c pixels away from it. On row 14 that
  // distance is purely horizontal.
  for (int c = 1; c <= 6; ++c) alphas.push_back(samplesAt(img, 10 - c, 14)[3]);
  return alphas;
}

TEST(ImageEffectGlow, StoredFormat) {
  ImageEffectGlow glow(true);
  EXPECT_STREQ("Glow", glow.getName());
  EXPECT_EQ(19, glow.getTypeId());
  EXPECT_EQ(1, glow.getVersion());
  const char* keys[] = {"color", "radius", "divisions", "opacity", "falloff", "style"};
  ASSERT_EQ(6, glow.parameterCount());
  // The index of each key must match its position in the keys array, which fixes the stored order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(i, glow.parameterIndex(keys[i]));
  EXPECT_EQ("Pixel Radius", glow.keyframes[0].params[1].label);
  // Parameter 1 is the radius, and it is read as an int. Its default of 5 is why distance 6 in the
  // halo stays untouched.
  EXPECT_EQ(5, glow.getParamAtFrame(1, 0).getIntVal());
  const std::vector<DoubleColor> colours = glow.getParamAtFrame(0, 0).getColorListValColors();
  ASSERT_EQ(1u, colours.size());
  EXPECT_EQ(0.5, colours[0].g);
  // The colour list holds exactly one colour and is marked not editable.
  EXPECT_FALSE(glow.getParamAtFrame(0, 0).getColorListValData().editable);
  // createNew is called on an instance built disabled, and its result must also be disabled at
  // frame 0.
  std::unique_ptr<ImageEffect> fresh(ImageEffectGlow(false).createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
}

TEST(ImageEffectGlow, DefaultsStepTheHaloIntoThirds) {
  ImageEffectGlow glow(true);
  const IntImage out = appliedAtFrame0(glow, squareImage());
  // t = 0.5 at ceil-distances 1-2, 1/3 at 3-4, 1/6 at 5; untouched beyond.
  EXPECT_EQ((std::vector<int>{127, 127, 85, 85, 42, 0}), haloAlphas(out));
  // Over transparency at t = 0.5 the colour comes back: 255, 127.5 -> 127, 0.
  EXPECT_EQ((Samples{255, 127, 0, 127}), samplesAt(out, 9, 14));
  // The seeds stay.
  EXPECT_EQ((Samples{255, 255, 255, 255}), samplesAt(out, 10, 14));
}

TEST(ImageEffectGlow, FlatHalos) {
  struct Case {
    const char* key;
    double value;
  } cases[] = {{"divisions", 0.0}, {"divisions", 0.2}, {"falloff", 0.0}};
  for (const Case& c : cases) {
    ImageEffectGlow glow(true);
    setDouble(glow, c.key, c.value);
    EXPECT_EQ((std::vector<int>{127, 127, 127, 127, 127, 0}), haloAlphas(appliedAtFrame0(glow, squareImage())))
        << c.key << " " << c.value;
  }
}

TEST(ImageEffectGlow, FullOpacityNextToTheContentTakesTheColourExactly) {
  ImageEffectGlow glow(true);
  setDouble(glow, "opacity", 1.0);
  const IntImage out = appliedAtFrame0(glow, squareImage());
  // The default colour has green 0.5 (checked above), and 0.5 x 255 truncates to 127. With opacity
  // 1 the pixel takes the colour and full alpha.
  EXPECT_EQ((Samples{255, 127, 0, 255}), samplesAt(out, 9, 14));
  // Further out the steps are below 1 and blend.
  EXPECT_EQ(170, samplesAt(out, 7, 14)[3]);
}

TEST(ImageEffectGlow, InnerPaintsInsideOverOpaquePixels) {
  ImageEffectGlow glow(true);
  // Choice index 1 paints inside the content. Pixels outside the square keep their transparent
  // black.
  glow.getParamPointerAtFrame("style", 0)->setChoiceValIndex(1);
  const IntImage out = appliedAtFrame0(glow, squareImage());
  EXPECT_EQ((Samples{0, 0, 0, 0}), samplesAt(out, 9, 14));
  // p = 1, t = 0.5: A = 1, c = 255 (0.5 colour + 0.5 x 255 / 255).
  EXPECT_EQ((Samples{255, 191, 127, 255}), samplesAt(out, 10, 14));
}

TEST(ImageEffectGlow, NothingToGlowLeavesTheImage) {
  const IntImage empty = filledImage(16, 16, RGBA, D8, {9, 8, 7, 0});
  const IntImage opaque = filledImage(16, 16, RGBA, D8, {9, 8, 7, 255});
  {
    ImageEffectGlow outer(true);
    outer.getParamPointerAtFrame("radius", 0)->setIntVal(1000);
    // A huge radius over a fully transparent image still finds nothing to glow from.
    EXPECT_TRUE(sameImage(empty, appliedAtFrame0(outer, empty)));
  }
  {
    ImageEffectGlow inner(true);
    inner.getParamPointerAtFrame("style", 0)->setChoiceValIndex(1);
    inner.getParamPointerAtFrame("radius", 0)->setIntVal(1000);
    EXPECT_TRUE(sameImage(empty, appliedAtFrame0(inner, empty)));
    // A fully opaque image has no edge for the inside style to paint from, so it comes back as it
    // was.
    EXPECT_TRUE(sameImage(opaque, appliedAtFrame0(inner, opaque)));
  }
  // A zero or negative radius is a no-op.
  for (int radius : {0, -3}) {
    ImageEffectGlow glow(true);
    glow.getParamPointerAtFrame("radius", 0)->setIntVal(radius);
    EXPECT_TRUE(sameImage(squareImage(), appliedAtFrame0(glow, squareImage()))) << radius;
  }
  ImageEffectGlow disabled(false);
  EXPECT_TRUE(sameImage(squareImage(), appliedAtFrame0(disabled, squareImage())));
  ImageEffectGlow glow(true);
  // An image without an alpha channel is returned unchanged.
  const IntImage rgb = filledImage(8, 8, RGB, D8, {1, 2, 3});
  EXPECT_TRUE(sameImage(rgb, appliedAtFrame0(glow, rgb)));
  // An empty colour list also leaves the image as it was.
  glow.getParamPointerAtFrame("color", 0)->setColorListValColors({});
  EXPECT_TRUE(sameImage(squareImage(), appliedAtFrame0(glow, squareImage())));
}

TEST(ImageEffectGlow, HugeRadiusAndNanDivisionsStayBounded) {
  ImageEffectGlow glow(true);
  // The radius is set to the largest int and divisions to NaN. The run must still finish and give
  // finite alphas.
  glow.getParamPointerAtFrame("radius", 0)->setIntVal(2147483647);
  setDouble(glow, "divisions", std::nan(""));
  const IntImage out = appliedAtFrame0(glow, squareImage());
  // One flat step: every pixel off the square gets t = 0.5.
  EXPECT_EQ(127, samplesAt(out, 0, 0)[3]);
}

TEST(ImageEffectGlow, SettersChangeTheKeyframeInForce) {
  ImageEffectGlow glow(true);
  // Adds a second keyframe at frame 10, which the size check confirms.
  glow.setKeyframe(10, true, {});
  ASSERT_EQ(2u, glow.keyframes.size());
  int changes = 0;
  for (EffectKeyframe& k : glow.keyframes)
    for (LxParameter& p : k.params) p.onChange = [&changes] { ++changes; };

  // Argument order differs between setters: colour and divisions take the frame first, while
  // radius takes the value first and the frame second. The colour setter writes the colour list
  // and the opacity (its last argument), giving 2 changes; radius and divisions add 1 each, giving
  // 4.
  glow.setColorAtFrame(12, 0.1, 0.2, 0.3, 0.4);
  glow.setRadiusAtFrame(9, 10);
  glow.setDivisionsAtFrame(11, 0.25f);
  EXPECT_EQ(4, changes);
  const std::vector<LxParameter>& later = glow.keyframes[1].params;
  ASSERT_EQ(1u, later[0].getColorListValColors().size());
  EXPECT_EQ(0.3, later[0].getColorListValColors()[0].b);
  // Index 3 is the opacity, which takes the colour's fourth component.
  EXPECT_EQ(0.4, later[3].getDoubleVal());
  EXPECT_EQ(9, later[1].getIntVal());
  EXPECT_EQ(0.25, later[2].getDoubleVal());
  // Keyframe 0 untouched.
  EXPECT_EQ(5, glow.keyframes[0].params[1].getIntVal());
  EXPECT_EQ(0.5, glow.keyframes[0].params[3].getDoubleVal());

  // Frame -1 and frame 5 both fall before the keyframe at 10, so these writes land in keyframe 0.
  // The later keyframe keeps radius 9.
  glow.setRadiusAtFrame(2, -1);
  glow.setDivisionsAtFrame(-1, 1.0f);
  glow.setColorAtFrame(5, 0.0, 0.0, 0.0, 0.1);
  EXPECT_EQ(2, glow.keyframes[0].params[1].getIntVal());
  EXPECT_EQ(1.0, glow.keyframes[0].params[2].getDoubleVal());
  EXPECT_EQ(0.1, glow.keyframes[0].params[3].getDoubleVal());
  EXPECT_EQ(9, later[1].getIntVal());
}

TEST(ImageEffectGlowDeathTest, SixteenBitImagesStop) {
  ImageEffectGlow glow(true);
  IntImage img(4, 4, RGBA, D16);
  const EffectApplyParameters rec = recordAtFrame(0);
  // The death test matches the exact assertion text from the 8-bit depth check.
  EXPECT_DEATH(glow.applyEffectInternal(&img, &rec),
               literalRegex("Assertion failed: (img->getBitDepth() == IntImage::INT_IMG_8)"));
}

}  // namespace
