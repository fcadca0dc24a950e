/*
 * Tests the drop shadow effect: a silhouette of the opaque pixels, offset by direction times
 * distance, softened by a radius, and blended behind the layer at the shadow colour and opacity,
 * or shown alone. squareImage gives a 4 × 4 opaque square to cast from. The tests check parameter
 * indices and defaults, default placement, shadow-only, zero offset and the blending formula. They
 * also cover quantised soft ramps, unsound stored values, the version 1 upgrade and the assertion
 * on 16-bit images.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effects/ImageEffectShadow.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"

using namespace qbtest;

namespace {

// 16 x 16 transparent with an opaque white square at 4..7.
IntImage squareImage() {
  // Fully transparent black everywhere except the opaque white square covering x and y from 4 to
  // 7.
  IntImage img = filledImage(16, 16, RGBA, D8, {0, 0, 0, 0});
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) setSamples(img, x, y, {255, 255, 255, 255});
  return img;
}

// The index fields must match the parameter order. The default direction's y is −0.70710677, a
// unit diagonal.
TEST(ImageEffectShadow, StoredFormat) {
  ImageEffectShadow shadow(true);
  EXPECT_STREQ("Drop Shadow", shadow.getName());
  EXPECT_EQ(20, shadow.getTypeId());
  EXPECT_EQ(2, shadow.getVersion());
  const char* keys[] = {"color", "direction", "distance", "radius",
                        "divisions", "opacity", "shadowonly"};
  ASSERT_EQ(7, shadow.parameterCount());
  for (int i = 0; i < 7; ++i) EXPECT_EQ(i, shadow.parameterIndex(keys[i]));
  EXPECT_EQ(0, shadow.colorIndex);
  EXPECT_EQ(5, shadow.opacityIndex);
  EXPECT_EQ(3, shadow.radiusIndex);
  EXPECT_EQ(4, shadow.divisionsIndex);
  EXPECT_EQ(6, shadow.shadowOnlyIndex);
  EXPECT_EQ(1, shadow.directionIndex);
  EXPECT_EQ(2, shadow.distanceIndex);
  EXPECT_EQ("Soft Radius", shadow.keyframes[0].params[3].label);
  EXPECT_FLOAT_EQ(-0.70710677f, shadow.getParamAtFrame(1, 0).getPoint2DVal().y);
  std::unique_ptr<ImageEffect> fresh(ImageEffectShadow(false).createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
  EXPECT_EQ(2, fresh->getVersion());
}

// The silhouette moves to 5..8. (8, 8) and (8, 5) lie inside it, (9, 6) and (6, 9) lie one pixel
// outside, and (9, 9) touches it only at a corner.
TEST(ImageEffectShadow, DefaultsCastASoftShadowOneDownOneRight) {
  ImageEffectShadow shadow(true);
  const IntImage out = appliedAtFrame0(shadow, squareImage());
  // Offset (1, 1); inside the moved silhouette alpha 0.5 of black, its
  // one-pixel ring 0.25; diagonal corners lie beyond the ring.
  EXPECT_EQ((Samples{0, 0, 0, 127}), samplesAt(out, 8, 8));
  EXPECT_EQ((Samples{0, 0, 0, 127}), samplesAt(out, 8, 5));
  EXPECT_EQ((Samples{0, 0, 0, 63}), samplesAt(out, 9, 6));
  EXPECT_EQ((Samples{0, 0, 0, 63}), samplesAt(out, 6, 9));
  EXPECT_EQ((Samples{0, 0, 0, 0}), samplesAt(out, 9, 9));
  EXPECT_EQ((Samples{0, 0, 0, 0}), samplesAt(out, 2, 2));
  // Opaque pixels hide the shadow.
  EXPECT_EQ((Samples{255, 255, 255, 255}), samplesAt(out, 5, 5));
}

// Layer pixels lose their alpha but keep RGB. (4, 4) touches the moved silhouette only at a corner
// and stays white with alpha 0, while (5, 4) is a ring pixel.
TEST(ImageEffectShadow, ShadowOnlyRemovesTheLayer) {
  ImageEffectShadow shadow(true);
  shadow.getParamPointerAtFrame("shadowonly", 0)->setBoolVal(true);
  const IntImage out = appliedAtFrame0(shadow, squareImage());
  EXPECT_EQ((Samples{0, 0, 0, 127}), samplesAt(out, 5, 5));
  EXPECT_EQ((Samples{255, 255, 255, 0}), samplesAt(out, 4, 4));  // a ring pixel of nothing
  EXPECT_EQ((Samples{0, 0, 0, 63}), samplesAt(out, 5, 4));
}

// A distance of 0 and a zero direction both give no offset, so only the ring around the square
// shows, (8, 8) at its corner gets nothing, and the opaque square covers its own silhouette.
TEST(ImageEffectShadow, NoOffsetShowsOnlyTheSoftBand) {
  ImageEffectShadow byDistance(true);
  byDistance.getParamPointerAtFrame("distance", 0)->setDoubleVal(0.0);
  ImageEffectShadow byDirection(true);
  byDirection.getParamPointerAtFrame("direction", 0)->setPoint2DVal(0.0f, 0.0f);
  for (ImageEffectShadow* shadow : {&byDistance, &byDirection}) {
    const IntImage out = appliedAtFrame0(*shadow, squareImage());
    EXPECT_EQ((Samples{0, 0, 0, 63}), samplesAt(out, 3, 5));
    EXPECT_EQ((Samples{0, 0, 0, 63}), samplesAt(out, 8, 5));
    EXPECT_EQ((Samples{0, 0, 0, 0}), samplesAt(out, 8, 8));
    EXPECT_EQ((Samples{255, 255, 255, 255}), samplesAt(out, 7, 7));
  }
}

TEST(ImageEffectShadow, BlendsBehindPartlyTransparentPixels) {
  uint8_t px[4] = {200, 100, 0, 128};
  // p = 128/255 ≈ 0.502 gives A = 0.5 + 0.502 − 0.251 ≈ 0.751. Alpha is 191.5 stored as 191, red
  // 0.502 × 200 / 0.751 ≈ 133.7 becomes 133, and green 66.8 becomes 66.
  ImageEffectShadow::blendColorBehindPixel(px, DoubleColor(0, 0, 0, 0.5));
  // p = 128/255, A = 0.5 + p - 0.5 p: 255 p v / 255 / A and A x 255.
  EXPECT_EQ((Samples{133, 66, 0, 191}), (Samples{px[0], px[1], px[2], px[3]}));
  // A clear pixel takes the shadow colour: 0.5 × 255 becomes 127 and alpha 0.25 × 255 becomes 63.
  // An opaque pixel stays as it was.
  uint8_t clear[4] = {9, 9, 9, 0};
  ImageEffectShadow::blendColorBehindPixel(clear, DoubleColor(1, 0.5, 0, 0.25));
  EXPECT_EQ((Samples{255, 127, 0, 63}), (Samples{clear[0], clear[1], clear[2], clear[3]}));
  uint8_t opaque[4] = {1, 2, 3, 255};
  ImageEffectShadow::blendColorBehindPixel(opaque, DoubleColor(1, 1, 1, 1));
  EXPECT_EQ((Samples{1, 2, 3, 255}), (Samples{opaque[0], opaque[1], opaque[2], opaque[3]}));
}

TEST(ImageEffectShadow, FewerStepsThanRadiusQuantiseTheRamp) {
  ImageEffectShadow shadow(true);
  shadow.getParamPointerAtFrame("distance", 0)->setDoubleVal(0.0);
  shadow.getParamPointerAtFrame("radius", 0)->setIntVal(3);
  shadow.getParamPointerAtFrame("divisions", 0)->setDoubleVal(0.5);
  shadow.getParamPointerAtFrame("opacity", 0)->setDoubleVal(1.0);
  // The layer covers columns 6..15 on every row, so only the column distance from x = 6 decides
  // the shadow alpha at row 3.
  IntImage img = filledImage(16, 16, RGBA, D8, {0, 0, 0, 0});
  for (int y = 0; y < 16; ++y)
    for (int x = 6; x < 16; ++x) setSamples(img, x, y, {255, 255, 255, 255});
  const IntImage out = appliedAtFrame0(shadow, img);
  // R = 3: Hb = 2, f = 1/4, S = 2 <= R. Outside at b = 1: t = 2/4 -> 1/3;
  // at b = 4: t = 1/4 -> 1/3; beyond: nothing.
  EXPECT_EQ(85, samplesAt(out, 5, 3)[3]);
  EXPECT_EQ(85, samplesAt(out, 4, 3)[3]);
  EXPECT_EQ(0, samplesAt(out, 3, 3)[3]);
}

TEST(ImageEffectShadow, UnsoundStoredValuesAreContained) {
  const IntImage square = squareImage();
  {
    // A negative radius acts as its limit, 0.
    ImageEffectShadow negative(true);
    negative.getParamPointerAtFrame("radius", 0)->setIntVal(-5);
    ImageEffectShadow zero(true);
    zero.getParamPointerAtFrame("radius", 0)->setIntVal(0);
    EXPECT_TRUE(sameImage(appliedAtFrame0(zero, square), appliedAtFrame0(negative, square)));
  }
  {
    // Maximum radius, distance 1e30 and NaN divisions must still finish, with the shadow moved
    // entirely out of the image.
    ImageEffectShadow huge(true);
    huge.getParamPointerAtFrame("radius", 0)->setIntVal(2147483647);
    huge.getParamPointerAtFrame("distance", 0)->setDoubleVal(1e30);
    huge.getParamPointerAtFrame("divisions", 0)->setDoubleVal(std::nan(""));
    EXPECT_TRUE(sameImage(square, appliedAtFrame0(huge, square)));  // moved out of the image
  }
  {
    // No opaque pixel: no shadow, but "shadowonly" still clears the layer.
    const IntImage soft = filledImage(8, 8, RGBA, D8, {10, 20, 30, 200});
    ImageEffectShadow shadow(true);
    shadow.getParamPointerAtFrame("radius", 0)->setIntVal(100);
    EXPECT_TRUE(sameImage(soft, appliedAtFrame0(shadow, soft)));
    shadow.getParamPointerAtFrame("shadowonly", 0)->setBoolVal(true);
    EXPECT_TRUE(sameImage(filledImage(8, 8, RGBA, D8, {10, 20, 30, 0}), appliedAtFrame0(shadow, soft)));
  }
  // A disabled effect, an RGB image and an empty colour list each leave the image unchanged.
  ImageEffectShadow disabled(false);
  EXPECT_TRUE(sameImage(square, appliedAtFrame0(disabled, square)));
  ImageEffectShadow shadow(true);
  const IntImage rgb = filledImage(4, 4, RGB, D8, {1, 2, 3});
  EXPECT_TRUE(sameImage(rgb, appliedAtFrame0(shadow, rgb)));
  shadow.getParamPointerAtFrame("color", 0)->setColorListValColors({});
  EXPECT_TRUE(sameImage(square, appliedAtFrame0(shadow, square)));
}

TEST(ImageEffectShadow, UpgradeFlipsVersionOneDirections) {
  // Upgrading from version 1 negates the direction's y in every keyframe, and onChange fires once
  // per keyframe, so two here. A version 2 effect keeps its directions.
  ImageEffectShadow old(true);
  old.setVersion(1);
  old.getParamPointerAtFrame("direction", 0)->setPoint2DVal(0.7f, 0.7f);
  old.setKeyframe(5, true, {});
  old.keyframes[1].params[1].setPoint2DVal(0.1f, -0.3f);
  int changes = 0;
  for (EffectKeyframe& k : old.keyframes) k.params[1].onChange = [&changes] { ++changes; };
  old.upgradeVersion();
  EXPECT_EQ(2, old.getVersion());
  EXPECT_EQ(2, changes);
  EXPECT_FLOAT_EQ(0.7f, old.keyframes[0].params[1].getPoint2DVal().x);
  EXPECT_FLOAT_EQ(-0.7f, old.keyframes[0].params[1].getPoint2DVal().y);
  EXPECT_FLOAT_EQ(0.3f, old.keyframes[1].params[1].getPoint2DVal().y);

  ImageEffectShadow current(true);
  current.getParamPointerAtFrame("direction", 0)->setPoint2DVal(0.7f, 0.7f);
  current.upgradeVersion();
  EXPECT_EQ(2, current.getVersion());
  EXPECT_FLOAT_EQ(0.7f, current.keyframes[0].params[1].getPoint2DVal().y);
}

TEST(ImageEffectShadowDeathTest, SixteenBitImagesStop) {
  // Applying to a 16-bit image must stop on the bit-depth assertion instead of drawing.
  ImageEffectShadow shadow(true);
  IntImage img(4, 4, RGBA, D16);
  const EffectApplyParameters rec = recordAtFrame(0);
  EXPECT_DEATH(shadow.applyEffectInternal(&img, &rec),
               literalRegex("Assertion failed: (img->getBitDepth() == IntImage::INT_IMG_8)"));
}

}  // namespace
