#include <gtest/gtest.h>

#include "std_core/HsvToRgb.h"

namespace {

TEST(HsvToRgbTest, KnownColours) {
  struct Case {
    float hue, saturation, value;
    float r, g, b;
  } cases[] = {
      {0, 1, 1, 255, 0, 0},
      {60, 1, 1, 255, 255, 0},
      {120, 1, 1, 0, 255, 0},
      {240, 1, 1, 0, 0, 255},
      {300, 1, 1, 255, 0, 255},
      {180, 0.5f, 1, 127.5f, 255, 255},
      {360, 1, 1, 255, 0, 0},
      {720, 1, 1, 255, 0, 0},
      {-300, 1, 1, 255, 255, 0},
      // Negative multiples of 360 are red, not the far end of the circle.
      {-360, 1, 1, 255, 0, 0},
      {-720, 1, 1, 255, 0, 0},
      // Wraps to just under 360, which rounds to 360 itself: hue 0.
      {-1e-6f, 1, 1, 255, 0, 0},
      {0, 0, 0.5f, 127.5f, 127.5f, 127.5f},
      // Saturation and value are not clamped.
      {0, 0, 2, 510, 510, 510},
      {0, 2, 1, 255, -255, -255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "h=" << c.hue << " s=" << c.saturation << " v=" << c.value);
    float r = -1, g = -1, b = -1;
    hsvToRgb(r, g, b, c.hue, c.saturation, c.value);
    EXPECT_NEAR(r, c.r, 1e-4);
    EXPECT_NEAR(g, c.g, 1e-4);
    EXPECT_NEAR(b, c.b, 1e-4);
  }
}

}  // namespace
