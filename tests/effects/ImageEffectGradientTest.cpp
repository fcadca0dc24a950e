/*
 * Checks the Gradient effect: its stored parameter layout, the colour bands it paints, and the
 * upgrade of version-1 step counts into slider positions. It also covers how steps, bias and angle
 * shape the bands, which pixels get blended, and the results for NaN or out-of-range stored
 * values. The helpers write parameters of keyframe 0 by key, and gradientOf runs the effect on its
 * own copy of the input. Distinct pixel sets are used to count bands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "effects/ImageEffectGradient.h"
#include "support/ImageTestSupport.h"
#include "support/PixelRowSupport.h"

using namespace qbtest;

namespace {

// The arguments are red, green, blue and alpha; all four colours are fully opaque.
const DoubleColor kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kBlack(0, 0, 0, 1);

void setColors(ImageEffect& e, const std::vector<DoubleColor>& colors) {
  e.getParamPointerAtFrame("colors", 0)->setColorListValColors(colors);
}
void setDouble(ImageEffect& e, const char* key, double v) {
  e.getParamPointerAtFrame(key, 0)->setDoubleVal(v);
}
void setAngle(ImageEffect& e, float x, float y) {
  e.getParamPointerAtFrame("angle", 0)->setPoint2DVal(x, y);
}

// The image is taken by value, so the caller's image is never modified.
IntImage gradientOf(ImageEffect& e, IntImage image) {
  applyAt(e, image);
  return image;
}

// Collapsing the pixels into a set gives the number of distinct colours, which equals the number
// of bands.
std::set<Samples> distinctPixels(const IntImage& image) {
  std::set<Samples> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) out.insert(samplesAt(image, x, y));
  return out;
}

// Fully opaque, so every pixel is visible and gets painted.
const IntImage kGreySquare = filledImage(16, 16, RGBA, D8, {120, 130, 140, 255});

}  // namespace

TEST(ImageEffectGradientTest, StoredForm) {
  ImageEffectGradient e(true);
  EXPECT_EQ(16, e.getTypeId());
  EXPECT_STREQ("Gradient", e.getName());
  EXPECT_EQ(2, e.getVersion());
  // Version-1 step counts map to slider positions as (count / 1000)^(1/4). For example, 5 steps
  // give 0.005^0.25 = 0.26591..., which is the stored default for steps.
  EXPECT_EQ(1000.0f, e.stepsScale);
  EXPECT_EQ(4.0f, e.stepsExponent);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}),
            (std::vector<int>{e.colorsIndex, e.angleIndex, e.stepsIndex, e.biasIndex, e.blendIndex,
                              e.blendmodeIndex}));
  ASSERT_EQ(6, e.parameterCount());
  const auto& p = e.keyframes[0].params;
  EXPECT_EQ("colors", p[0].name);
  EXPECT_EQ("Colors", p[0].label);
  EXPECT_EQ((std::vector<DoubleColor>{kRed, kBlack}), p[0].getColorListValColors());
  EXPECT_TRUE(p[0].getColorListValData().editable);
  EXPECT_EQ(2, p[0].getColorListValData().minCount);
  // The assertion reads 0 >= maxCount, so the list has no positive upper limit.
  EXPECT_GE(0, p[0].getColorListValData().maxCount);
  EXPECT_EQ("angle", p[1].name);
  EXPECT_EQ("Angle", p[1].label);
  // The default direction is the unit vector (sqrt 0.5, -sqrt 0.5). A negative y points down the
  // image, so it runs towards the bottom right.
  EXPECT_EQ(0.70710677f, p[1].getPoint2DVal().x);
  EXPECT_EQ(-0.70710677f, p[1].getPoint2DVal().y);
  EXPECT_EQ(5, p[1].displayHint);
  struct Case {
    int index;
    const char* key;
    const char* label;
    double value, max;
  };
  // Each row gives the index, key, label, default value and maximum of one double parameter. Every
  // minimum is 0.
  for (const Case& c : {Case{2, "steps", "Steps", 0.26591479484724945, 1.0},
                        Case{3, "bias", "Bias", 1.0, 2.0},
                        Case{4, "blend", "Blend Amount", 1.0, 1.0}}) {
    const LxParameter& d = p[size_t(c.index)];
    EXPECT_EQ(c.key, d.name);
    EXPECT_EQ(c.label, d.label);
    EXPECT_EQ(c.value, d.getDoubleVal());
    EXPECT_DOUBLE_EQ(0.0, d.getDoubleValData().min);
    EXPECT_DOUBLE_EQ(c.max, d.getDoubleValData().max);
    EXPECT_EQ(2, d.displayHint);
  }
  EXPECT_EQ("blendmode", p[5].name);
  EXPECT_EQ("Blend Mode", p[5].label);
  EXPECT_EQ((std::vector<std::string>{"Standard", "Screen", "Overlay", "Hue", "Add", "Multiply",
                                      "Soft Light", "Hard Light", "Darken", "Lighten", "Erase",
                                      "Opacity Mask"}),
            p[5].getChoiceValData().choices);
  EXPECT_EQ(0, p[5].getChoiceValIndex());
}

// The default gives seven levels of red at k/6 of 255, truncated: 212.5 becomes 212, 127.5 becomes
// 127 and 42.5 becomes 42. Black sits at the top left and red at the bottom right.
TEST(ImageEffectGradientTest, DefaultsPaintSevenBandsFromBlackToRed) {
  ImageEffectGradient e(true);
  const IntImage out = gradientOf(e, kGreySquare);
  std::set<Samples> expected;
  for (int r : {255, 212, 170, 127, 85, 42, 0}) expected.insert({r, 0, 0, 255});
  EXPECT_EQ(expected, distinctPixels(out));
  EXPECT_EQ((Samples{0, 0, 0, 255}), samplesAt(out, 0, 0));
  EXPECT_EQ((Samples{255, 0, 0, 255}), samplesAt(out, 15, 15));
}

TEST(ImageEffectGradientTest, VersionOneStepCountsBecomeSliderPositions) {
  ImageEffectGradient e(true);
  e.setKeyframe(8, true, {});
  // Forcing version 1 makes the raw values 5 and 20 read as old step counts.
  e.version = 1;
  int changes = 0;
  for (EffectKeyframe& k : e.keyframes) k.params[2].onChange = [&changes] { ++changes; };
  e.keyframes[0].params[2].setDoubleVal(5.0);
  e.keyframes[1].params[2].setDoubleVal(20.0);
  // The counter is reset so that only the upgrade's writes are counted: one per keyframe.
  changes = 0;
  e.upgradeVersion();
  EXPECT_EQ(2, e.getVersion());
  EXPECT_EQ(2, changes);
  EXPECT_EQ(0.26591479484724945, e.keyframes[0].params[2].getDoubleVal());
  // 20 steps map to (20 / 1000)^0.25 = 0.02^0.25.
  EXPECT_EQ(std::pow(0.02, 0.25), e.keyframes[1].params[2].getDoubleVal());
  EXPECT_EQ(7u, distinctPixels(gradientOf(e, kGreySquare)).size());
  // A current effect keeps its values.
  e.upgradeVersion();
  EXPECT_EQ(0.26591479484724945, e.keyframes[0].params[2].getDoubleVal());
}

TEST(ImageEffectGradientTest, StepsAndColourCount) {
  ImageEffectGradient e(true);
  // One colour paints every visible pixel, whatever the angle and bias.
  setColors(e, {DoubleColor(0.2, 0.4, 0.6, 1)});
  setAngle(e, -0.3f, 0.8f);
  setDouble(e, "bias", 0.4);
  // A single colour of 0.2, 0.4 and 0.6 gives 51, 102 and 153 on every pixel.
  EXPECT_EQ((std::set<Samples>{{51, 102, 153, 255}}), distinctPixels(gradientOf(e, kGreySquare)));
  // Steps 0: the listed colours only, in order along the direction.
  setColors(e, {kRed, kGreen, kBlue});
  setDouble(e, "steps", 0.0);
  setDouble(e, "bias", 1.0);
  // Along (1, 0) the last colour in the list lands at x = 0 and the first at the far right. The
  // middle column gets the middle colour.
  setAngle(e, 1.0f, 0.0f);
  const IntImage out = gradientOf(e, kGreySquare);
  EXPECT_EQ(3u, distinctPixels(out).size());
  EXPECT_EQ((Samples{0, 0, 255, 255}), samplesAt(out, 0, 5));
  EXPECT_EQ((Samples{0, 255, 0, 255}), samplesAt(out, 8, 5));
  EXPECT_EQ((Samples{255, 0, 0, 255}), samplesAt(out, 15, 5));
  // A stored "steps" far past 1 saturates the count without a ramp in memory.
  setColors(e, {kRed, kBlack});
  // With far more steps than columns, each of the 16 columns ends up with its own colour.
  setDouble(e, "steps", 100.0);
  const IntImage fine = gradientOf(e, kGreySquare);
  EXPECT_EQ((Samples{0, 0, 0, 255}), samplesAt(fine, 0, 0));
  EXPECT_EQ((Samples{255, 0, 0, 255}), samplesAt(fine, 15, 0));
  EXPECT_EQ(16u, distinctPixels(fine).size());
}

TEST(ImageEffectGradientTest, BiasAndAngleShapeTheBands) {
  // A row of 8 along (1, 0): u = x / 7, two colours, no steps.
  struct Case {
    double bias;
    int black;  // leading black pixels, the rest red
  };
  ImageEffectGradient e(true);
  setDouble(e, "steps", 0.0);
  setAngle(e, 1.0f, 0.0f);
  const IntImage row = filledImage(8, 1, RGBA, D8, {1, 2, 3, 255});
  // Each case pairs a bias with a count of black pixels. Bias 1 splits the row in half, 0.5 and
  // 1.5 shift the edge to 2 and 6, and 0 and 2 give all red or all black. Biases outside 0..2
  // behave like the nearest end.
  for (const Case& c : {Case{1.0, 4}, Case{0.5, 2}, Case{1.5, 6}, Case{0.0, 0}, Case{2.0, 8},
                        Case{-1.0, 0}, Case{3.0, 8}}) {
    SCOPED_TRACE(c.bias);
    setDouble(e, "bias", c.bias);
    const IntImage out = gradientOf(e, row);
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(x < c.black ? 0 : 255, samplesAt(out, x, 0)[0]) << x;
  }
  // No direction is 90 degrees, running down the image: black on top.
  setDouble(e, "bias", 1.0);
  // A zero vector falls back to the 90-degree direction.
  setAngle(e, 0.0f, 0.0f);
  const IntImage column = gradientOf(e, filledImage(1, 8, RGBA, D8, {1, 2, 3, 255}));
  EXPECT_EQ((Samples{0, 0, 0, 255}), samplesAt(column, 0, 0));
  EXPECT_EQ((Samples{255, 0, 0, 255}), samplesAt(column, 0, 7));
  // Up the image for a positive y.
  setAngle(e, 0.0f, 1.0f);
  const IntImage up = gradientOf(e, filledImage(1, 8, RGBA, D8, {1, 2, 3, 255}));
  EXPECT_EQ((Samples{255, 0, 0, 255}), samplesAt(up, 0, 0));
  EXPECT_EQ((Samples{0, 0, 0, 255}), samplesAt(up, 0, 7));
}

TEST(ImageEffectGradientTest, OnlyVisiblePixelsAreBlended) {
  // A ring of visible pixels in a transparent field; amount 0.5 in several
  // modes, including those that act under a transparent source.
  IntImage in = randomImage(20, 14, RGBA, D8, 3);
  ImageEffectGradient e(true);
  setDouble(e, "blend", 0.5);
  // These indices are Standard, Multiply, Darken, Lighten, Erase and Opacity Mask in the choice
  // list.
  for (int mode : {0, 5, 8, 9, 10, 11}) {
    SCOPED_TRACE(mode);
    e.getParamPointerAtFrame("blendmode", 0)->setChoiceValIndex(mode);
    const IntImage out = gradientOf(e, in);
    int changed = 0;
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x) {
        const Samples s = samplesAt(in, x, y);
        // A pixel with zero alpha must come out bit for bit the same, whatever the mode.
        if (s[3] == 0) {
          ASSERT_EQ(s, samplesAt(out, x, y));
        } else {
          changed += s != samplesAt(out, x, y);
        }
      }
    // Each mode must change at least one visible pixel, so the comparison is never vacuous.
    EXPECT_GT(changed, 0);
  }
  // A mode number past the list blends as "Standard".
  e.getParamPointerAtFrame("blendmode", 0)->setChoiceValIndex(0);
  const IntImage standard = gradientOf(e, in);
  // Index 14 lies past the twelve choices and must match the Standard result.
  e.getParamPointerAtFrame("blendmode", 0)->setChoiceValIndex(14);
  EXPECT_TRUE(sameImage(standard, gradientOf(e, in)));
}

TEST(ImageEffectGradientTest, OneProjectionPaintsOnlyAtTheEndBiases) {
  // A single visible pixel, and a column across a horizontal direction.
  IntImage dot = filledImage(5, 5, RGBA, D8, {0, 0, 0, 0});
  setSamples(dot, 2, 3, {9, 9, 9, 255});
  IntImage column = filledImage(5, 5, RGBA, D8, {0, 0, 0, 0});
  for (int y = 0; y < 5; ++y) setSamples(column, 1, y, {9, 9, 9, 255});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double bias;
    Samples colour;  // empty: unchanged
  };
  ImageEffectGradient e(true);
  setAngle(e, 1.0f, 0.0f);
  setColors(e, {kGreen, kBlack, kBlue});
  for (const IntImage* in : {&dot, &column}) {
    // When every visible pixel has the same projection, only bias 0 (the first colour, green) and
    // bias 2 (the last colour, blue) paint. An empty colour means the pixel is unchanged.
    for (const Case& c : {Case{1.0, {}}, Case{0.5, {}}, Case{0.0, {0, 255, 0, 255}},
                          Case{2.0, {0, 0, 255, 255}}, Case{3.0, {}}, Case{nan, {}}}) {
      SCOPED_TRACE(c.bias);
      setDouble(e, "bias", c.bias);
      const IntImage out = gradientOf(e, *in);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
          const Samples s = samplesAt(*in, x, y);
          // Transparent pixels always keep their input value.
          ASSERT_EQ(s[3] == 0 || c.colour.empty() ? s : c.colour, samplesAt(out, x, y));
        }
    }
  }
}

TEST(ImageEffectGradientTest, UncheckedStoredValuesAndOtherImages) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const IntImage in = randomImage(12, 9, RGBA, D8, 4);
  ImageEffectGradient e(true);
  // A NaN bias gives a NaN curve, which leaves pixels alone, except at u = 0
  // where 1 - 1^NaN is 0 (the last colour); NaN steps count as none.
  setDouble(e, "bias", nan);
  setAngle(e, 1.0f, 0.0f);
  const IntImage row = filledImage(4, 1, RGBA, D8, {1, 2, 3, 255});
  // Only x = 0 takes the last colour, black; the other pixels keep their input.
  EXPECT_EQ((std::vector<Pixel>{{0, 0, 0, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}}),
            pixelsOf(gradientOf(e, row)));
  setDouble(e, "bias", 1.0);
  setDouble(e, "steps", nan);
  setColors(e, {kRed, kBlack});
  // NaN steps leave just the two listed colours.
  EXPECT_EQ(2u, distinctPixels(gradientOf(e, kGreySquare)).size());
  // NaN colours, amount and angle run clean.
  setColors(e, {DoubleColor(nan, 2.0, -1.0, 1), kBlack});
  setDouble(e, "blend", nan);
  setAngle(e, std::numeric_limits<float>::infinity(), nan);
  // Nothing is checked here except that the run completes.
  gradientOf(e, in);

  ImageEffectGradient fresh(true);
  // RGB, 16-bit, mono and default-constructed images must all come back unchanged.
  for (const IntImage& other : {randomImage(4, 3, RGB, D8, 1), randomImage(4, 3, RGBA, D16, 2),
                                randomImage(4, 3, MONO, D8, 3), IntImage()})
    EXPECT_TRUE(sameImage(other, gradientOf(fresh, other)));
  // An empty colour list also leaves the image unchanged.
  setColors(fresh, {});
  EXPECT_TRUE(sameImage(in, gradientOf(fresh, in)));
  ImageEffectGradient off(false);
  EXPECT_TRUE(sameImage(in, gradientOf(off, in)));
}

TEST(ImageEffectGradientTest, OneThreadEqualsTheDefaultRun) {
  const IntImage in = randomImage(67, 45, RGBA, D8, 5);
  ImageEffectGradient e(true);
  setColors(e, {kRed, kGreen, kBlue, kBlack});
  setDouble(e, "bias", 0.6);
  setAngle(e, -0.4f, 0.9f);
  e.getParamPointerAtFrame("blendmode", 0)->setChoiceValIndex(6);
  // The single-threaded run must match the default run pixel for pixel, so the way the work is
  // split cannot change the result.
  EXPECT_TRUE(sameImage(gradientOf(e, in), appliedOnOneThread(e, in)));
}
