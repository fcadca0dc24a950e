#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "effects/ImageEffectAnimateTransform.h"
#include "support/SettableLayer.h"

using qbtest::SettableLayer;

namespace {

struct Rig {
  ImageEffectAnimateTransform effect{true};
  SettableLayer layer;
  EffectApplyParameters params;

  Rig() {
    // A 40 x 20 image with content from (10, 4) to (30, 16): pivot (20, 10),
    // placed by the layer matrix at (25, 17).
    layer.size = {40.0f, 20.0f, 0.0f};
    layer.contentMin = {10.0f, 4.0f, 0.0f};
    layer.contentMax = {30.0f, 16.0f, 0.0f};
    params.width = params.pixelWidth = 200;
    params.height = params.pixelHeight = 100;
    params.layerMatrix.m[12] = 5.0f;
    params.layerMatrix.m[13] = 7.0f;
    params.layer = &layer;
  }
  void set(const char* key, double v) { effect.getParamPointerAtFrame(key, 0)->setDoubleVal(v); }
  void setRepeat(int index) { effect.getParamPointerAtFrame("repeat", 0)->setChoiceValIndex(index); }
  void setDirection(float x, float y) {
    effect.getParamPointerAtFrame("direction", 0)->setPoint2DVal(x, y);
  }
  MatrixOld at(float seconds) {
    params.frame.time = seconds;
    const GrowArray<MatrixOld> all = effect.getFrameTransforms(params);
    EXPECT_EQ(1, all.count);
    EXPECT_EQ(2, all.capacity);
    return all[0];
  }
  MatrixPoint map(float seconds, float x, float y) { return at(seconds).mapPoint(x, y, 0.0f); }
};

bool sameMatrix(const MatrixOld& a, const MatrixOld& b) {
  for (int i = 0; i < 16; ++i)
    if (!(a.m[i] == b.m[i])) return false;
  return true;
}

TEST(ImageEffectAnimateTransform, StoredFormat) {
  ImageEffectAnimateTransform effect(true);
  EXPECT_STREQ("Animate Transform", effect.getName());
  EXPECT_EQ(24, effect.getTypeId());
  EXPECT_EQ(1, effect.getVersion());
  const char* keys[] = {"duration", "repeat", "direction", "speed", "rotationSpeed", "scaleSpeed"};
  ASSERT_EQ(6, effect.parameterCount());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(i, effect.parameterIndex(keys[i]));
    EXPECT_EQ(0, effect.keyframes[0].params[size_t(i)].displayHint);
  }
  const std::vector<LxParameter>& p = effect.keyframes[0].params;
  EXPECT_EQ("Duration (0 = Auto)", p[0].label);
  EXPECT_TRUE(p[0].getDoubleValData().hasMin);
  EXPECT_FALSE(p[0].getDoubleValData().hasMax);
  EXPECT_EQ((std::vector<std::string>{"Loop", "One Shot", "Boomerang"}),
            p[1].getChoiceValData().choices);
  EXPECT_EQ(1.0f, p[2].getPoint2DVal().x);
  EXPECT_EQ(0.0f, p[2].getPoint2DVal().y);
  EXPECT_EQ(1.0, p[5].getDoubleVal());
  for (int i : {0, 3, 4, 5}) EXPECT_EQ(0.0, p[size_t(i)].getDoubleValData().min);
  std::unique_ptr<ImageEffect> fresh(ImageEffectAnimateTransform(false).createNew());
  EXPECT_FALSE(fresh->isEnabledAtFrame(0));
  // The pixels are never touched.
  IntImage img(2, 2, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  for (int i = 0; i < 16; ++i) img.data[i] = uint8_t(i * 9);
  const IntImage before = img;
  const Rig rig;
  effect.applyEffectInternal(&img, &rig.params);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before.data[i], img.data[i]);
}

TEST(ImageEffectAnimateTransform, DefaultsGiveTheIdentityAtEveryTime) {
  Rig rig;
  for (float t : {0.0f, 0.5f, 2.0f, 1000.0f}) EXPECT_TRUE(sameMatrix(MatrixOld(), rig.at(t))) << t;
  // Disabled keyframes are not looked at: the renderer decides.
  rig.effect.keyframes[0].enabled = false;
  rig.set("speed", 10.0);
  EXPECT_EQ(20.0f, rig.at(2.0f).m[12]);
}

TEST(ImageEffectAnimateTransform, MovementAlongTheDirectionWithYUp) {
  Rig rig;
  rig.set("speed", 10.0);
  MatrixPoint p = rig.map(2.0f, 3.0f, 4.0f);
  EXPECT_EQ(23.0f, p.x);
  EXPECT_EQ(4.0f, p.y);
  rig.setDirection(0.0f, 1.0f);
  p = rig.map(2.0f, 3.0f, 4.0f);
  EXPECT_EQ(3.0f, p.x);
  EXPECT_EQ(-16.0f, p.y);
  // The direction is not normalised.
  rig.setDirection(2.0f, 0.0f);
  EXPECT_EQ(40.0f, rig.at(2.0f).m[12]);
}

TEST(ImageEffectAnimateTransform, DurationBoundsTheTime) {
  Rig rig;
  rig.set("speed", 10.0);
  rig.set("rotationSpeed", 30.0);
  rig.set("scaleSpeed", 1.5);
  rig.set("duration", 2.0);
  struct Case {
    int repeat;
    float time, sameAs;
  };
  const Case cases[] = {
      {0, 2.5f, 0.5f}, {0, 4.25f, 0.25f},  // Loop
      {1, 3.0f, 2.0f}, {1, 7.5f, 2.0f},    // One Shot stops at the end
      {1, 1.5f, 1.5f},                     //   and runs before it
      {2, 3.0f, 1.0f}, {2, 4.0f, 0.0f},    // Boomerang runs back
      {2, 5.5f, 1.5f},
  };
  for (const Case& c : cases) {
    rig.setRepeat(c.repeat);
    EXPECT_TRUE(sameMatrix(rig.at(c.sameAs), rig.at(c.time))) << c.repeat << " at " << c.time;
  }
  // The times differ in fact: 2.5 s is not 0.5 s without the duration.
  rig.set("duration", 0.0);
  rig.setRepeat(0);
  EXPECT_FALSE(sameMatrix(rig.at(0.5f), rig.at(2.5f)));
  // Duration 0 "One Shot" never stops; an unknown repeat index leaves the time.
  rig.set("rotationSpeed", 0.0);
  rig.set("scaleSpeed", 1.0);
  rig.setRepeat(1);
  EXPECT_EQ(50.0f, rig.at(5.0f).m[12]);
  rig.set("duration", 2.0);
  rig.setRepeat(7);
  EXPECT_EQ(50.0f, rig.at(5.0f).m[12]);
}

TEST(ImageEffectAnimateTransform, TurnsClockwiseAboutThePivot) {
  Rig rig;
  rig.set("rotationSpeed", 90.0);
  // The pivot (20, 10) sits at (25, 17) in pixels and stays there.
  MatrixPoint p = rig.map(1.0f, 25.0f, 17.0f);
  EXPECT_NEAR(25.0f, p.x, 1e-4);
  EXPECT_NEAR(17.0f, p.y, 1e-4);
  // A point right of it goes below it (y down on the screen).
  p = rig.map(1.0f, 35.0f, 17.0f);
  EXPECT_NEAR(25.0f, p.x, 1e-4);
  EXPECT_NEAR(27.0f, p.y, 1e-4);
  // A custom pivot wins over the content.
  rig.layer.customPivot = true;
  rig.layer.pivot = {0.0f, 0.0f};
  p = rig.map(1.0f, 5.0f, 7.0f);
  EXPECT_NEAR(5.0f, p.x, 1e-4);
  EXPECT_NEAR(7.0f, p.y, 1e-4);
  // Without content the turn is about (size - origin) / 2 = (18, 9) -> (23, 16).
  rig.layer.customPivot = false;
  rig.layer.contentMax = rig.layer.contentMin;
  rig.layer.origin = {4.0f, 2.0f, 0.0f};
  p = rig.map(1.0f, 23.0f, 16.0f);
  EXPECT_NEAR(23.0f, p.x, 1e-4);
  EXPECT_NEAR(16.0f, p.y, 1e-4);
  // No layer in the record: the pivot is (0, 0), placed at (5, 7).
  rig.params.layer = nullptr;
  p = rig.map(1.0f, 5.0f, 7.0f);
  EXPECT_NEAR(5.0f, p.x, 1e-4);
  EXPECT_NEAR(7.0f, p.y, 1e-4);
}

TEST(ImageEffectAnimateTransform, ScaleGrowsLinearly) {
  Rig rig;
  struct Case {
    double speed;
    float time, k;
  };
  const Case cases[] = {{2.0, 1.0f, 2.0f}, {2.0, 2.0f, 3.0f}, {0.5, 1.0f, 0.5f}, {0.5, 2.0f, 0.0f}};
  for (const Case& c : cases) {
    rig.set("scaleSpeed", c.speed);
    const MatrixOld m = rig.at(c.time);
    EXPECT_EQ(c.k, m.m[0]);
    EXPECT_EQ(c.k, m.m[5]);
    EXPECT_EQ(c.k, m.m[10]);
    // The pivot stays put.
    const MatrixPoint p = m.mapPoint(25.0f, 17.0f, 0.0f);
    EXPECT_EQ(25.0f, p.x);
    EXPECT_EQ(17.0f, p.y);
  }
}

TEST(ImageEffectAnimateTransform, PixelizedDocumentScalesMovementCentreAndGrowth) {
  Rig rig;
  rig.params.pixelWidth = 50;  // r = 0.25
  rig.set("speed", 10.0);
  EXPECT_EQ(5.0f, rig.at(2.0f).m[12]);
  rig.set("speed", 0.0);
  rig.set("scaleSpeed", 2.0);
  const MatrixOld m = rig.at(1.0f);
  EXPECT_EQ(1.25f, m.m[0]);
  // The centre is the pivot's place (25, 17) times 0.25.
  const MatrixPoint p = m.mapPoint(6.25f, 4.25f, 0.0f);
  EXPECT_EQ(6.25f, p.x);
  EXPECT_EQ(4.25f, p.y);
  // A width below 1 gives r = 1.
  rig.params.width = 0;
  EXPECT_EQ(2.0f, rig.at(1.0f).m[0]);
}

TEST(ImageEffectAnimateTransform, NonFiniteResultGivesTheIdentity) {
  Rig rig;
  rig.set("speed", std::numeric_limits<double>::max());
  EXPECT_TRUE(sameMatrix(MatrixOld(), rig.at(1.0f)));
  rig.set("speed", 0.0);
  rig.set("scaleSpeed", std::nan(""));
  EXPECT_TRUE(sameMatrix(MatrixOld(), rig.at(1.0f)));
}

}  // namespace
