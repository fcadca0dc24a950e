#pragma once

// Numeric helpers shared by the layer effects. Parameter values come from
// documents unchecked (NaN and infinities included, since the number parser
// accepts them), so every conversion of such a value to an integer or to a
// sample goes through these rather than a plain cast.
//
// Fused multiply-adds: where an effect's formula is "a*b + c*d as a fused
// multiply-add" the products accumulate in written order: the first product is
// rounded, the second is fused onto it, fmaf(c, d, a*b) (sumOfProductsFused).
// The squared colour distance below follows the same rule channel by channel.
// The build never contracts on its own (-ffp-contract=off), so these calls are
// the only fused operations; std::fmaf is a library call in portable code and
// one instruction in a QB_AVX2_FMA clone (std_core/CompositeKernels.h), with
// identical results.

#include <cmath>
#include <cstdint>
#include <limits>

#include "std_core/StoreSample.h"  // storeByte, storeSample16

namespace qb {

// The 31-bit integer hash of the noise, random-dither and particle effects:
//   n = m ^ (m << 13)
//   v = (n (n n 60493 + 19990303) + 1376312589) mod 2^32, low 31 bits.
// Unsigned arithmetic wraps, which is the "mod 2^32".
inline uint32_t hash31(uint32_t m) {
  const uint32_t n = m ^ (m << 13);
  return (n * (n * n * 60493u + 19990303u) + 1376312589u) & 0x7FFFFFFFu;
}

// A hash value on 0..1: (float)v x 2^-31. The conversion to float rounds, so
// the largest values give exactly 1.0.
inline float hashUnit(uint32_t v) { return static_cast<float>(v) * 4.656612873077393e-10f; }

// A colour-list component (0..1, as a double) on the 0..255 scale: the product
// in double, then rounded to float.
inline float colorTo255(double c) { return static_cast<float>(c * 255.0); }


// A floating-point value as int32 by truncation toward zero, saturating:
// NaN gives 0, values beyond the range give INT32_MIN or INT32_MAX. Every
// float-to-int conversion of a value that can come from a document uses this
// (floats convert to double exactly).
inline int32_t saturatingInt(double v) {
  if (v != v) return 0;
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// a*b + c*d with the second product fused onto the rounded first.
inline float sumOfProductsFused(float a, float b, float c, float d) {
  return std::fmaf(c, d, a * b);
}

// Squared RGB distance of two colours from their channel differences, in single
// precision and in the order red, green, blue: s = dr dr, then dg dg and db db
// fused onto it.
inline float squaredRgbDistance(float dr, float dg, float db) {
  float s = dr * dr;
  s = std::fmaf(dg, dg, s);
  return std::fmaf(db, db, s);
}

// The squared-distance threshold of a colour tolerance t (0..1): t^3 x 195075,
// 195075 = 3 x 255^2 being the squared distance from black to white. The
// colour-remapping effects pass their own scale, 195074.984375f.
constexpr float kToleranceScale = 195075.0f;
inline float toleranceThreshold(float t, float scale = kToleranceScale) {
  return (t * (t * t)) * scale;
}

// A direction given as a 2-D vector (a unit-direction parameter), as an angle
// and its cosine and sine.
struct EffectDirection {
  float degrees = 0.0f;  // 0..360
  float cx = 0.0f;       // cos of the angle
  float sy = 0.0f;       // sin of the angle
};

// The vector is normalised when its squared length is above 0 and finite, else
// taken as (0, 0) (which gives 90 degrees). a = acos(clamp(dx, -1, 1)) in
// degrees (computed in double, rounded to float); a = 360 - a when dy > 0;
// then cos and sin of a (radians in double), rounded to float.
EffectDirection effectDirection(float ax, float ay);

}  // namespace qb
