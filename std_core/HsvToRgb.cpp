#include "std_core/HsvToRgb.h"

#include <cmath>

namespace {

// Any hue into [0, 360). fmod keeps the sign of the hue, so a negative
// remainder gets 360 added; that sum can round up to exactly 360 for a tiny
// negative remainder, which is hue 0.
float wrapHue(float hue) {
  float wrapped = std::fmod(hue, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped = 0.0f;
  return wrapped;
}

}  // namespace

void hsvToRgb(float& red, float& green, float& blue, float hue, float saturation, float value) {
  if (saturation == 0.0f) {
    red = green = blue = value * 255.0f;
    return;
  }
  // The hue circle is six sectors; in each one channel is at v, one at
  // p = v(1 - s) and the third ramps between them (q falling, t rising).
  const float x = wrapHue(hue) / 360.0f;
  const float sector = std::floor(6.0f * x);
  const float f = 6.0f * x - sector;
  const float v = value;
  const float p = v * (1.0f - saturation);
  const float q = v * (1.0f - f * saturation);
  const float t = v * (1.0f - (1.0f - f) * saturation);
  // Only a non-finite hue leaves [0, 5] here; it takes the last sector.
  const int i = sector >= 0.0f && sector <= 5.0f ? static_cast<int>(sector) : 5;
  float r, g, b;
  switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
  }
  red = r * 255.0f;
  green = g * 255.0f;
  blue = b * 255.0f;
}
