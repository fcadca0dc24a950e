/*
 * Checks qb::rgbToHsvFloat, which turns float RGB in 0..1 into a hue in degrees plus saturation
 * and value: first as exact results for primaries, secondaries and greys, then against a
 * double-precision reference over random byte colours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "effects/HsvFloat.h"

namespace {

TEST(HsvFloatTest, PrimariesSecondariesAndGreys) {
  struct Case {
    float r, g, b, h, s, v;
  };
  // Greys and black give hue 0 and saturation 0, and (1, 0.5, 0.5) gives saturation (max - min) /
  // max = 0.5 / 1 = 0.5.
  const Case cases[] = {
      {1, 0, 0, 0, 1, 1},         {0, 1, 0, 120, 1, 1},     {0, 0, 1, 240, 1, 1},
      {1, 1, 0, 60, 1, 1},        {0, 1, 1, 180, 1, 1},     {1, 0, 1, 300, 1, 1},  // -60 turns to 300
      {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {0, 0, 0, 0, 0, 0},   {1, 0.5f, 0.5f, 0, 0.5f, 1},
  };
  for (const Case& c : cases) {
    const qb::HsvFloat hsv = qb::rgbToHsvFloat(c.r, c.g, c.b);
    // These inputs must come out exactly, so the comparison has no tolerance.
    EXPECT_EQ(hsv.h, c.h) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hsv.s, c.s) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(hsv.v, c.v) << c.r << " " << c.g << " " << c.b;
  }
}

// Against the textbook formula in double: the float steps stay within a few
// ulps of it and the hue always lands in [0, 360).
TEST(HsvFloatTest, AgreesWithDoubleReferenceOnRandomColours) {
  // A fixed seed makes every run test the same 20000 colours.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 20000; ++i) {
    const int R = byte(rng), G = byte(rng), B = byte(rng);
    const float r = static_cast<float>(R * 0.00392156862745098);
    const float g = static_cast<float>(G * 0.00392156862745098);
    const float b = static_cast<float>(B * 0.00392156862745098);
    const qb::HsvFloat hsv = qb::rgbToHsvFloat(r, g, b);
    const double mx = std::max({R, G, B}) / 255.0, mn = std::min({R, G, B}) / 255.0;
    const double d = mx - mn;
    double h = 0;
    if (d > 0) {
      // Comparing mx with each channel picks the largest one, and on a tie red wins over green and
      // green over blue: for yellow (255, 255, 0) the red branch gives 60 * 255 / 255 / 1 = 60.
      if (mx == R / 255.0)
        h = 60 * (G - B) / 255.0 / d;
      else if (mx == G / 255.0)
        h = 120 + 60 * (B - R) / 255.0 / d;
      else
        h = 240 + 60 * (R - G) / 255.0 / d;
      // When blue exceeds green under a red maximum the hue is negative, as with (255, 0, 255)
      // giving -60, which wraps to 300.
      if (h < 0) h += 360;
    }
    ASSERT_GE(hsv.h, 0.0f);
    ASSERT_LT(hsv.h, 360.0f);
    EXPECT_NEAR(hsv.h, h, 1e-3) << R << " " << G << " " << B;
    // Greys use a reference of 0 so that black never divides by mx = 0.
    EXPECT_NEAR(hsv.s, d > 0 ? d / mx : 0.0, 1e-6);
    EXPECT_NEAR(hsv.v, mx, 1e-6);
  }
}

}  // namespace
