#pragma once

#include <algorithm>

namespace qb {

// Hue in degrees [0, 360), saturation and value in 0..1, all single
// precision.
struct HsvFloat {
  float h, s, v;
};

// RGB in 0..1 to HSV, every step in float. V is the largest channel and
// D = V - min the spread; a grey (D == 0) has S = H = 0. Otherwise S = D / V
// and each channel's distance from the top is scaled to degrees,
//   rc = (V - r) * 60 * k,  k = 1 / D   (multiplied left to right),
// so the hue inside the sector whose peak is red is bc - gc (between
// -60 and 60), 120 - bc + rc in green's and 240 - rc + gc in blue's. A
// negative hue (red's sector below 0) turns once by 360. The rounding of
// each of these float steps is part of the stored pictures: the hue shift
// adjustment and Colorize both rely on exactly this order.
inline HsvFloat rgbToHsvFloat(float r, float g, float b) {
  const float V = std::max(r, std::max(g, b));
  const float D = V - std::min(r, std::min(g, b));
  if (D == 0.0f) return {0.0f, 0.0f, V};
  const float S = D / V;
  const float k = 1.0f / D;
  const float rc = (V - r) * 60.0f * k;
  const float gc = (V - g) * 60.0f * k;
  const float bc = (V - b) * 60.0f * k;
  float H;
  if (V == r)
    H = bc - gc;
  else if (V == g)
    H = 120.0f - bc + rc;
  else
    H = 240.0f - rc + gc;
  if (H < 0.0f) H += 360.0f;
  return {H, S, V};
}

}  // namespace qb
