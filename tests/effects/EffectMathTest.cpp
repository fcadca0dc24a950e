/*
 * Pins the numeric helpers in qb's EffectMath to exact results: a hash and its mapping to [0, 1],
 * clamped stores into 8- and 16-bit samples, a saturating double-to-int32 conversion, colour
 * scaling, tolerance thresholds, fused squared RGB distances and a direction decoder. Most checks
 * use EXPECT_EQ on floats rather than a margin, so any change to rounding order, truncation or the
 * handling of NaN and infinity fails here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "effects/EffectMath.h"

TEST(EffectMathTest, HashCheckValues) {
  EXPECT_EQ(qb::hash31(0), 1376312589u);
  EXPECT_EQ(qb::hash31(1), 1757122681u);
  EXPECT_EQ(qb::hash31(2), 992021939u);
  EXPECT_EQ(qb::hash31(2939), 1568286937u);
  EXPECT_EQ(qb::hash31(12345), 477705609u);
  // 0x7FFFFFFF maps to exactly 1.0 and 0 maps to 0.0, so both ends of [0, 1] are reachable.
  EXPECT_EQ(qb::hashUnit(qb::hash31(0)), 0.6408954858779907f);
  EXPECT_EQ(qb::hashUnit(0x7FFFFFFFu), 1.0f);
  EXPECT_EQ(qb::hashUnit(0), 0.0f);
}

// The cases show truncation rather than rounding (254.99 gives 254, 0.99 gives 0), with negatives,
// -inf and NaN stored as 0 and anything at or above 255 as 255.
TEST(EffectMathTest, ByteStoreTruncatesAndClamps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in;
    int out;
  } cases[] = {{300.0f, 255}, {255.0f, 255}, {254.99f, 254}, {127.9f, 127}, {0.99f, 0},
               {-0.5f, 0},    {-1.0f, 0},    {nan, 0},       {inf, 255},    {-inf, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(qb::storeByte(c.in), c.out) << c.in;
    // The double overload must agree with the float one for every case.
    EXPECT_EQ(qb::storeByte(static_cast<double>(c.in)), c.out) << c.in;
  }
  const struct {
    double in;
    int out;
  } wide[] = {{70000.0, 65535}, {65535.0, 65535}, {65534.99, 65534}, {257.9, 257},
              {-1.0, 0},        {nan, 0},         {inf, 65535},      {-inf, 0}};
  // The 16-bit store follows the same rules with 65535 as its top: 65534.99 gives 65534 and 70000
  // gives 65535.
  for (const auto& c : wide) EXPECT_EQ(qb::storeSample16(c.in), c.out) << c.in;
}

// saturatingInt truncates toward zero (-2.9 gives -2), clamps out-of-range and infinite inputs to
// INT_MIN or INT_MAX and turns NaN into 0; -2147483647.5 is still in range and truncates to
// -2147483647.
TEST(EffectMathTest, SaturatingConversion) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double in;
    int32_t out;
  } cases[] = {{0.0, 0},
               {-2.9, -2},
               {2.9, 2},
               {nan, 0},
               {inf, INT_MAX},
               {-inf, INT_MIN},
               {1e30, INT_MAX},
               {-1e30, INT_MIN},
               {2147483647.9, INT_MAX},
               {2147483648.0, INT_MAX},
               {-2147483648.9, INT_MIN},
               {-2147483649.0, INT_MIN},
               {-2147483647.5, -2147483647}};
  for (const auto& c : cases) EXPECT_EQ(qb::saturatingInt(c.in), c.out) << c.in;
  // The float overload saturates too: 3e9 lies above INT_MAX.
  EXPECT_EQ(qb::saturatingInt(3e9f), INT_MAX);
}

TEST(EffectMathTest, ColourScaleDistanceAndTolerance) {
  // 0.3 times 255 is kept as 76.5, not rounded to a whole level.
  EXPECT_EQ(qb::colorTo255(0.3), 76.5f);
  EXPECT_EQ(qb::colorTo255(1.0), 255.0f);
  // Both results fit 195075 times the tolerance cubed: 0.1 cubed is 0.001, giving 195.075, and 1.0
  // gives the full 195075, which is 3 times 255 squared.
  EXPECT_NEAR(qb::toleranceThreshold(0.1f), 195.075f, 1e-3f);
  EXPECT_EQ(qb::toleranceThreshold(1.0f), 195075.0f);
  // With a second argument the result at tolerance 1.0 is that argument, here a value just below
  // 195075.
  EXPECT_EQ(qb::toleranceThreshold(1.0f, 195074.984375f), 195074.984375f);

  // Red first, the others fused onto it: 0.1^2 rounded, then two exact fmas.
  const float dr = 0.1f, dg = 3.3f, db = -7.7f;
  const float expected = std::fmaf(db, db, std::fmaf(dg, dg, dr * dr));
  EXPECT_EQ(qb::squaredRgbDistance(dr, dg, db), expected);
  EXPECT_EQ(qb::squaredRgbDistance(255.0f, 255.0f, 255.0f), 195075.0f);
  // The first product is rounded on its own and the second is fused onto it with a single
  // rounding.
  EXPECT_EQ(qb::sumOfProductsFused(0.1f, 0.3f, 3.3f, 7.1f), std::fmaf(3.3f, 7.1f, 0.1f * 0.3f));
}

TEST(EffectMathTest, Direction) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The expected cx is cos 90 computed in double and narrowed to float, which is close to but not
  // exactly 0.
  const float cos90 = static_cast<float>(std::cos(90.0 * 0.017453292519943295));
  // Zero, non-finite and overflowing lengths all read as (0, 0): 90 degrees.
  for (const auto& v : {std::pair<float, float>{0.0f, 0.0f}, {nan, 1.0f}, {inf, 0.0f},
                        {3e38f, 3e38f}}) {
    const qb::EffectDirection d = qb::effectDirection(v.first, v.second);
    EXPECT_EQ(d.degrees, 90.0f) << v.first << "," << v.second;
    EXPECT_EQ(d.cx, cos90);
    EXPECT_EQ(d.sy, 1.0f);
  }
  // The default shadow direction, x positive and y negative, reads as 45 degrees with both cx and
  // sy positive, so sy is the negated y.
  const qb::EffectDirection def = qb::effectDirection(0.70710677f, -0.70710677f);
  EXPECT_NEAR(def.degrees, 45.0f, 1e-4f);
  EXPECT_NEAR(def.cx, 0.70710677f, 1e-6f);
  EXPECT_NEAR(def.sy, 0.70710677f, 1e-6f);
  // A positive y turns the angle past 180 degrees; the length does not matter.
  const qb::EffectDirection down = qb::effectDirection(0.0f, 5.0f);
  EXPECT_EQ(down.degrees, 270.0f);
  EXPECT_NEAR(down.sy, -1.0f, 1e-7f);
  // A pure negative x gives 180 degrees.
  EXPECT_EQ(qb::effectDirection(-2.0f, 0.0f).degrees, 180.0f);
}
