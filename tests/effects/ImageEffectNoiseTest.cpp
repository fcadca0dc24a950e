/*
 * Tests a noise effect that picks visible pixels by a hash of their position and blends a colour
 * from a list into them. Helpers set the frame-0 parameters and apply the effect with a record
 * that carries only the effect index and the frame, since the hash seed depends on the index and
 * the image size. changed and changedCorner turn two images into a row-major pattern of differing
 * pixels. Tests pin the stored parameters, the hit rate, the exact hash inputs, the effect of
 * size, index and frame, the density, mix and colour rules, formats, NaN values, thread count, and
 * an assertion on grey images.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/ImageEffectNoise.h"
#include "support/EffectTestRecord.h"
#include "support/ImageTestSupport.h"
#include "support/PixelRowSupport.h"

using namespace qbtest;

namespace {

void setColors(ImageEffect& e, const std::vector<DoubleColor>& colors) {
  e.getParamPointerAtFrame("colors", 0)->setColorListValColors(colors);
}
void setDouble(ImageEffect& e, const char* key, double v) {
  e.getParamPointerAtFrame(key, 0)->setDoubleVal(v);
}

// The frame is set only so tests can show it does not move the pattern.
EffectApplyParameters atPosition(int effectIndex, int frame = 0) {
  EffectApplyParameters p;
  p.effectIndex = effectIndex;
  p.frame.frame = frame;
  return p;
}

IntImage noised(ImageEffect& e, IntImage image, int effectIndex = 0, int frame = 0) {
  const EffectApplyParameters p = atPosition(effectIndex, frame);
  e.applyEffectInternal(&image, &p);
  return image;
}

// Which pixels differ between two images of one size, by position.
std::vector<bool> changed(const IntImage& a, const IntImage& b) {
  std::vector<bool> out;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.push_back(samplesAt(a, x, y) != samplesAt(b, x, y));
  return out;
}

// The changed pixels of the w x h top-left corner.
std::vector<bool> changedCorner(const IntImage& a, const IntImage& b, int w, int h) {
  std::vector<bool> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(samplesAt(a, x, y) != samplesAt(b, x, y));
  return out;
}

}  // namespace

TEST(ImageEffectNoiseTest, StoredForm) {
  ImageEffectNoise e(true);
  EXPECT_EQ(12, e.getTypeId());
  EXPECT_STREQ("Noise", e.getName());
  EXPECT_EQ(1, e.getVersion());
  EXPECT_EQ(0, e.colorsIndex);
  EXPECT_EQ(1, e.densityIndex);
  EXPECT_EQ(2, e.mixIndex);
  ASSERT_EQ(3, e.parameterCount());
  const auto& p = e.keyframes[0].params;
  EXPECT_EQ("colors", p[0].name);
  EXPECT_EQ("Colors", p[0].label);
  EXPECT_EQ(std::vector<DoubleColor>{DoubleColor(0, 0, 0, 1)}, p[0].getColorListValColors());
  EXPECT_TRUE(p[0].getColorListValData().editable);
  EXPECT_EQ(1, p[0].getColorListValData().minCount);
  EXPECT_GE(0, p[0].getColorListValData().maxCount);
  struct Case {
    int index;
    const char* key;
    const char* label;
    double value;
  };
  for (const Case& c : {Case{1, "density", "Density", 0.2}, Case{2, "mix", "Mix", 1.0}}) {
    const LxParameter& d = p[size_t(c.index)];
    EXPECT_EQ(c.key, d.name);
    EXPECT_EQ(c.label, d.label);
    EXPECT_DOUBLE_EQ(c.value, d.getDoubleVal());
    EXPECT_TRUE(d.getDoubleValData().hasMin && d.getDoubleValData().hasMax);
    EXPECT_DOUBLE_EQ(0.0, d.getDoubleValData().min);
    EXPECT_DOUBLE_EQ(1.0, d.getDoubleValData().max);
    EXPECT_EQ(2, d.displayHint);
  }
}

TEST(ImageEffectNoiseTest, DefaultsBlackenAboutFourPercentOfVisiblePixels) {
  // White; every third pixel transparent, the others alpha 200 or 255.
  IntImage in(256, 256, RGBA, D8);
  int visible = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const int i = y * 256 + x;
      // Pixels whose row-major index is divisible by 3 get alpha 0. The rest alternate between 200
      // and 255, so about two thirds of the pixels are visible.
      const int alpha = i % 3 == 0 ? 0 : (i % 3 == 1 ? 200 : 255);
      visible += alpha != 0;
      setSamples(in, x, y, {255, 255, 255, alpha});
    }
  ImageEffectNoise e(true);
  const IntImage out = noised(e, in, 2);
  int black = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const Samples before = samplesAt(in, x, y), after = samplesAt(out, x, y);
      if (before == after) continue;
      // Transparent pixels are never hit. A hit with the default black keeps its own alpha and
      // loses only its colour.
      ASSERT_NE(0, before[3]);
      ASSERT_EQ((Samples{0, 0, 0, before[3]}), after);
      ++black;
    }
  // 0.2^2 of the visible pixels; five standard deviations either way.
  const double expected = 0.04 * visible;
  // The binomial spread is sqrt(n p (1 - p)). With about 43,690 visible pixels and p 0.04, that is
  // roughly 41, so the tolerance is about 205.
  const double sd = std::sqrt(visible * 0.04 * 0.96);
  EXPECT_NEAR(expected, black, 5 * sd);
}

TEST(ImageEffectNoiseTest, SeedsFollowPositionSizeAndEffectIndex) {
  // Hits: h(s0 + 2939 y + x) <= d^2 with s0 = height x index x width.
  const int w = 37, h = 23;
  const IntImage in = filledImage(w, h, RGBA, D8, {255, 255, 255, 255});
  ImageEffectNoise e(true);
  // Density 0.5 makes the hit threshold 0.25, the square of the density.
  setDouble(e, "density", 0.5);
  for (int index : {0, 3}) {
    const IntImage out = noised(e, in, index);
    // Index 0 gives seed 0. Index 3 on 37 x 23 gives 23 x 3 x 37 = 2553. Each row adds 2939 to the
    // hash input.
    const uint32_t s0 = uint32_t(h) * uint32_t(index) * uint32_t(w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool hit = qb::hashUnit(qb::hash31(s0 + 2939u * uint32_t(y) + uint32_t(x))) <= 0.25f;
        ASSERT_EQ((hit ? Samples{0, 0, 0, 255} : Samples{255, 255, 255, 255}), samplesAt(out, x, y))
            << index << ": " << x << "," << y;
      }
  }
  // Colours: number trunc(3 h(2939 s0 + 2939 y + 2 x)) mod 2.
  setDouble(e, "density", 1.0);
  setColors(e, {DoubleColor(1, 0, 0, 1), DoubleColor(0, 0, 1, 1)});
  const IntImage out = noised(e, in, 5);
  const uint32_t s0 = uint32_t(h) * 5u * uint32_t(w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = 3.0f * qb::hashUnit(qb::hash31(2939u * s0 + 2939u * uint32_t(y) + 2u * uint32_t(x)));
      // v lies in [0, 3), so whole parts 0 and 2 pick the first colour and 1 picks the second. For
      // example, v 2.4 picks the first colour. This is the two-to-one split checked below.
      const bool first = int(v) % 2 == 0;
      ASSERT_EQ((first ? Samples{255, 0, 0, 255} : Samples{0, 0, 255, 255}), samplesAt(out, x, y));
    }
}

TEST(ImageEffectNoiseTest, PatternStaysOverFramesAndChangesWithSizeAndPosition) {
  const IntImage in = filledImage(40, 30, RGBA, D8, {90, 140, 30, 255});
  const IntImage wider = filledImage(41, 30, RGBA, D8, {90, 140, 30, 255});
  ImageEffectNoise e(true);
  // Frame 25 falls after the new keyframe at 20, yet the pattern matches frame 0.
  e.setKeyframe(20, true, {});
  EXPECT_TRUE(sameImage(noised(e, in, 1, 0), noised(e, in, 1, 25)));
  // Position 0 seeds with 0 at every size; other positions do not.
  EXPECT_EQ(changed(in, noised(e, in, 0)), changedCorner(wider, noised(e, wider, 0), 40, 30));
  EXPECT_NE(changed(in, noised(e, in, 1)), changedCorner(wider, noised(e, wider, 1), 40, 30));
  EXPECT_NE(changed(in, noised(e, in, 1)), changed(in, noised(e, in, 2)));
}

TEST(ImageEffectNoiseTest, DensityMixAndColourCount) {
  const IntImage in = randomImage(64, 64, RGBA, D8, 9);
  ImageEffectNoise e(true);
  setDouble(e, "density", 1.0);
  // Density 1 hits every visible pixel; mix 0.5 of black halves each channel.
  setDouble(e, "mix", 0.5);
  IntImage out = noised(e, in, 1);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Samples s = samplesAt(in, x, y);
      const Samples expected =
          s[3] == 0 ? s : Samples{int(0.5f * float(s[0])), int(0.5f * float(s[1])), int(0.5f * float(s[2])), s[3]};
      ASSERT_EQ(expected, samplesAt(out, x, y));
    }
  // Mix 0 keeps colours; without colours it makes hit pixels opaque.
  setDouble(e, "mix", 0.0);
  EXPECT_TRUE(sameImage(in, noised(e, in, 1)));
  setColors(e, {});
  out = noised(e, in, 1);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Visible pixels are all hit at density 1. With no colours, mix 0 raises their alpha to 255,
      // and transparent pixels stay as they are.
      Samples s = samplesAt(in, x, y);
      if (s[3] != 0) s[3] = 255;
      ASSERT_EQ(s, samplesAt(out, x, y));
    }
  // No colours and mix 1 clear hit pixels; 0.6 leaves trunc(0.4 x 255).
  setDouble(e, "mix", 1.0);
  setDouble(e, "density", 0.5);
  // A white, opaque image makes alpha the only visible change of a hit, so hits are counted as
  // pixels whose alpha is no longer 255.
  const IntImage white = filledImage(32, 32, RGBA, D8, {255, 255, 255, 255});
  for (const auto& c : {std::pair<double, int>{1.0, 0}, {0.6, 101}}) {
    setDouble(e, "mix", c.first);
    out = noised(e, white, 4);
    int hits = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const Samples s = samplesAt(out, x, y);
        if (s[3] == 255) continue;
        ++hits;
        ASSERT_EQ((Samples{255, 255, 255, c.second}), s);
      }
    EXPECT_GT(hits, 0);
  }
}

TEST(ImageEffectNoiseTest, TwoColoursSplitTwoToOne) {
  const IntImage in = filledImage(256, 256, RGBA, D8, {255, 255, 255, 255});
  ImageEffectNoise e(true);
  setDouble(e, "density", 1.0);
  setColors(e, {DoubleColor(1, 0, 0, 1), DoubleColor(0, 1, 0, 1)});
  const IntImage out = noised(e, in, 3);
  int first = 0, second = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const Samples s = samplesAt(out, x, y);
      first += s == Samples{255, 0, 0, 255};
      second += s == Samples{0, 255, 0, 255};
    }
  EXPECT_EQ(256 * 256, first + second);
  // For p 2/3 the binomial spread is sqrt(n x 2/9), about 121 here.
  const double n = 256 * 256, sd = std::sqrt(n * 2.0 / 9.0);
  EXPECT_NEAR(n * 2 / 3, first, 5 * sd);
}

TEST(ImageEffectNoiseTest, RgbPixelsCountAsOpaqueAndOtherImagesStay) {
  ImageEffectNoise e(true);
  setDouble(e, "density", 0.7);
  setDouble(e, "mix", 0.8);
  setColors(e, {DoubleColor(0.1, 0.5, 0.9, 1), DoubleColor(1, 1, 0, 1), DoubleColor(0, 0, 0, 1)});
  IntImage rgba = randomImage(13, 9, RGBA, D8, 6);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 13; ++x) {
      Samples s = samplesAt(rgba, x, y);
      // Alpha is forced to 255 so that converting to RGB loses nothing, and the two runs should
      // agree pixel for pixel.
      s[3] = 255;
      setSamples(rgba, x, y, s);
    }
  const IntImage rgb = converted(rgba, RGB, D8);
  EXPECT_TRUE(sameImage(converted(noised(e, rgba, 2), RGB, D8), noised(e, rgb, 2)));
  // Without colours only alpha would change: an RGB image has none.
  setColors(e, {});
  EXPECT_TRUE(sameImage(rgb, noised(e, rgb, 2)));

  setColors(e, {DoubleColor(0, 0, 0, 1)});
  const IntImage deep = randomImage(5, 5, RGBA, D16, 2);
  // 16-bit images, zero-width images and a disabled keyframe all leave the image unchanged.
  EXPECT_TRUE(sameImage(deep, noised(e, deep, 1)));
  const IntImage flat(0, 4, RGBA, D8);
  EXPECT_TRUE(sameImage(flat, noised(e, flat, 1)));
  e.keyframes[0].enabled = false;
  EXPECT_TRUE(sameImage(rgba, noised(e, rgba, 1)));
}

TEST(ImageEffectNoiseTest, NaNStoredValuesRunClean) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const IntImage in = randomImage(16, 16, RGBA, D8, 7);
  ImageEffectNoise e(true);
  setDouble(e, "density", 1.0);
  setDouble(e, "mix", nan);
  // With mix NaN only completion is checked, not the pixels.
  IntImage out = noised(e, in, 1);
  setColors(e, {DoubleColor(nan, 4.0, -3.0, 1)});
  setDouble(e, "mix", 1.0);
  out = noised(e, filledImage(2, 2, RGBA, D8, {9, 9, 9, 255}), 1);
  // Each colour component is clamped on its own: NaN becomes 0, 4 becomes 255 and -3 becomes 0.
  EXPECT_EQ((Samples{0, 255, 0, 255}), samplesAt(out, 1, 1));
  setDouble(e, "density", nan);
  // NaN density hits no pixel.
  EXPECT_TRUE(sameImage(in, noised(e, in, 1)));
}

TEST(ImageEffectNoiseTest, OneThreadEqualsTheDefaultRun) {
  const IntImage in = randomImage(71, 53, RGBA, D8, 8);
  ImageEffectNoise e(true);
  setDouble(e, "density", 0.6);
  setColors(e, {DoubleColor(0.3, 0.2, 0.1, 1), DoubleColor(1, 1, 1, 1), DoubleColor(0, 1, 1, 1)});
  EXPECT_TRUE(sameImage(noised(e, in), appliedOnOneThread(e, in)));
}

TEST(ImageEffectNoiseDeathTest, GreyImagesStop) {
  ImageEffectNoise e(true);
  IntImage grey(3, 3, MONO, D8);
  const EffectApplyParameters rec = recordAtFrame(0);
  // Fewer than three colour components trips an assertion, so a MONO image ends the process.
  EXPECT_DEATH(e.applyEffectInternal(&grey, &rec),
               literalRegex("Assertion failed: (components >= 3)"));
}
