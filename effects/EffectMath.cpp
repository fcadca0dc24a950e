/*
 * Turns a 2-D direction vector into an angle in degrees and its cosine and sine, with positive y
 * giving angles from 180 to 360.
 */
#include "effects/EffectMath.h"

#include <algorithm>

namespace qb {

EffectDirection effectDirection(float ax, float ay) {
  float dx = 0.0f;
  float dy = 0.0f;
  const float lengthSquared = ax * ax + ay * ay;
  if (lengthSquared > 0.0f && std::isfinite(lengthSquared)) {
    const float length = std::sqrt(lengthSquared);
    dx = ax / length;
    dy = ay / length;
  }
  EffectDirection d;
  const double c = static_cast<double>(std::clamp(dx, -1.0f, 1.0f));
  d.degrees = static_cast<float>(std::acos(c) * 57.295779513082195);
  // Example: (0, 1) gives acos(0) = 90, then 360 - 90 = 270 because dy > 0; (0, -1) stays at 90.
  if (dy > 0.0f) d.degrees = 360.0f - d.degrees;
  const double radians = static_cast<double>(d.degrees) * 0.017453292519943295;
  d.cx = static_cast<float>(std::cos(radians));
  d.sy = static_cast<float>(std::sin(radians));
  return d;
}

}  // namespace qb
