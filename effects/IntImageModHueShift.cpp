#include "effects/IntImageModHueShift.h"

#include <cmath>

#include "effects/HsvFloat.h"
#include "effects/RgbaLanes.h"

namespace {

// Samples on 0..1: the sample times 1/255 (1/65535) in double, rounded to
// single precision.
constexpr double kUnit8 = 0.00392156862745098;
constexpr double kUnit16 = 1.5259021896696422e-5;

template <typename Sample>
struct HueTraits;
template <>
struct HueTraits<uint8_t> {
  static constexpr double kUnit = kUnit8;
  static constexpr float kFull = 255.0f;
};
template <>
struct HueTraits<uint16_t> {
  static constexpr double kUnit = kUnit16;
  static constexpr float kFull = 65535.0f;
};

// Back from HSV. Whole turns first: a negative hue gains 360 (1 + trunc(-h /
// 360)), a hue of 360 or more loses 360 trunc(h / 360). Grey (S == 0) is V on
// every channel. Otherwise, with h6 = (hue / 360 in double, rounded) x 6 the
// position among the six sectors, i = floor(h6) the sector and f = h6 - i the
// way through it,
//   p = V (1 - S),  q = V (1 - f S),  t = V (1 - (1 - f) S)
// and (r, g, b) = (V, t, p), (q, V, p), (p, V, t), (p, q, V), (t, p, V) for
// sectors 0 to 4 and (V, p, q) for any other. The sector is compared as a
// float, so a NaN hue (from a shift beyond the float range) takes the last row
// and stores zeros instead of reaching an integer conversion.
template <typename Sample>
void setPixelFromHsv(Sample* px, float hue, float s, float v) {
  const float full = HueTraits<Sample>::kFull;
  if (hue < 0.0f) hue += 360.0f + 360.0f * std::trunc(-hue / 360.0f);
  if (hue >= 360.0f) hue -= 360.0f * std::trunc(hue / 360.0f);
  if (s == 0.0f) {
    const Sample grey = qb::storedSample<Sample>(v * full);
    px[0] = px[1] = px[2] = grey;
    return;
  }
  const float h6 = static_cast<float>(hue / 360.0) * 6.0f;
  const float i = std::floor(h6);
  const float f = h6 - i;
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - f * s);
  const float t = v * (1.0f - (1.0f - f) * s);
  float r, g, b;
  if (i == 0.0f) {
    r = v, g = t, b = p;
  } else if (i == 1.0f) {
    r = q, g = v, b = p;
  } else if (i == 2.0f) {
    r = p, g = v, b = t;
  } else if (i == 3.0f) {
    r = p, g = q, b = v;
  } else if (i == 4.0f) {
    r = t, g = p, b = v;
  } else {
    r = v, g = p, b = q;
  }
  px[0] = qb::storedSample<Sample>(r * full);
  px[1] = qb::storedSample<Sample>(g * full);
  px[2] = qb::storedSample<Sample>(b * full);
}

// One pixel: to HSV (the shared float conversion), the hue turned by `shift`
// degrees, the sum H + 360 + shift formed in double, rounded to float and
// reduced by the float remainder by 360, and back.
template <typename Sample>
inline void hueShiftPixel(Sample* p, double shift) {
  constexpr double unit = HueTraits<Sample>::kUnit;
  const qb::HsvFloat hsv =
      qb::rgbToHsvFloat(static_cast<float>(p[0] * unit), static_cast<float>(p[1] * unit),
                        static_cast<float>(p[2] * unit));
  const float turned = static_cast<float>(static_cast<double>(hsv.h) + 360.0 + shift);
  setPixelFromHsv(p, std::fmod(turned, 360.0f), hsv.s, hsv.v);
}

template <typename Sample>
void hueShiftRowPortable(Sample* p, int width, int channels, double shift) {
  for (int i = 0; i < width; ++i, p += channels) hueShiftPixel(p, shift);
}

// ---- AVX2 -------------------------------------------------------------------
// hueShiftPixel on eight RGBA pixels at once, the same operations in the same
// order, choices made with blends. Two steps differ in form only:
// - The remainder. With |shift| <= 360 (the caller checks) the rounded sum x
//   lies in [0, 1080], and subtracting 720 when x >= 720 and then 360 while x
//   >= 360 gives fmod's exact result (each subtraction is exact, x being
//   within a factor of two of what is subtracted). The hue is then in
//   [0, 360), so the whole-turn wraps of setPixelFromHsv never apply.
// - Grey. Where S == 0, p, q and t all equal V (f S is 0), so every sector
//   gives V on every channel, as the grey branch does.

QB_AVX2_FMA inline __attribute__((always_inline)) __m256 unitLanes(__m256i x, __m256d unit) {
  const __m128 lo = _mm256_cvtpd_ps(_mm256_mul_pd(qb::lowLanesAsDouble(x), unit));
  const __m128 hi = _mm256_cvtpd_ps(_mm256_mul_pd(qb::highLanesAsDouble(x), unit));
  return _mm256_set_m128(hi, lo);
}

QB_AVX2_FMA inline __attribute__((always_inline)) __m256 eq(__m256 a, __m256 b) {
  return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
}

template <typename Sample>
QB_AVX2_FMA void hueShiftRowAvx2(Sample* px, int width, double shift) {
  const __m256d unit = _mm256_set1_pd(HueTraits<Sample>::kUnit);
  const __m256d turn = _mm256_set1_pd(360.0);
  const __m256d shiftD = _mm256_set1_pd(shift);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 c60 = _mm256_set1_ps(60.0f), c120 = _mm256_set1_ps(120.0f);
  const __m256 c240 = _mm256_set1_ps(240.0f), c360 = _mm256_set1_ps(360.0f);
  const __m256 c720 = _mm256_set1_ps(720.0f), six = _mm256_set1_ps(6.0f);
  const __m256 c2 = _mm256_set1_ps(2.0f), c3 = _mm256_set1_ps(3.0f), c4 = _mm256_set1_ps(4.0f);
  const __m256 full = _mm256_set1_ps(HueTraits<Sample>::kFull);
  int i = 0;
  for (; i + 8 <= width; i += 8, px += 32) {
    qb::RgbLanes lanes = qb::loadRgbLanes(px);
    const __m256 r = unitLanes(lanes.r, unit);
    const __m256 g = unitLanes(lanes.g, unit);
    const __m256 b = unitLanes(lanes.b, unit);

    // To HSV.
    const __m256 v = _mm256_max_ps(r, _mm256_max_ps(g, b));
    const __m256 d = _mm256_sub_ps(v, _mm256_min_ps(r, _mm256_min_ps(g, b)));
    const __m256 grey = eq(d, zero);
    const __m256 k = _mm256_div_ps(one, d);
    const __m256 rc = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(v, r), c60), k);
    const __m256 gc = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(v, g), c60), k);
    const __m256 bc = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(v, b), c60), k);
    __m256 h = _mm256_add_ps(_mm256_sub_ps(c240, rc), gc);
    h = _mm256_blendv_ps(h, _mm256_add_ps(_mm256_sub_ps(c120, bc), rc), eq(v, g));
    h = _mm256_blendv_ps(h, _mm256_sub_ps(bc, gc), eq(v, r));
    h = _mm256_blendv_ps(h, _mm256_add_ps(h, c360), _mm256_cmp_ps(h, zero, _CMP_LT_OQ));
    h = _mm256_andnot_ps(grey, h);
    const __m256 s = _mm256_andnot_ps(grey, _mm256_div_ps(d, v));

    // The turned hue.
    const __m128 turnedLo = _mm256_cvtpd_ps(_mm256_add_pd(
        _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(h)), turn), shiftD));
    const __m128 turnedHi = _mm256_cvtpd_ps(_mm256_add_pd(
        _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(h, 1)), turn), shiftD));
    __m256 hue = _mm256_set_m128(turnedHi, turnedLo);
    hue = _mm256_blendv_ps(hue, _mm256_sub_ps(hue, c720), _mm256_cmp_ps(hue, c720, _CMP_GE_OQ));
    hue = _mm256_blendv_ps(hue, _mm256_sub_ps(hue, c360), _mm256_cmp_ps(hue, c360, _CMP_GE_OQ));
    hue = _mm256_blendv_ps(hue, _mm256_sub_ps(hue, c360), _mm256_cmp_ps(hue, c360, _CMP_GE_OQ));

    // Back to RGB.
    const __m128 posLo =
        _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(hue)), turn));
    const __m128 posHi =
        _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(hue, 1)), turn));
    const __m256 h6 = _mm256_mul_ps(_mm256_set_m128(posHi, posLo), six);
    const __m256 sector = _mm256_floor_ps(h6);
    const __m256 f = _mm256_sub_ps(h6, sector);
    const __m256 p = _mm256_mul_ps(v, _mm256_sub_ps(one, s));
    const __m256 q = _mm256_mul_ps(v, _mm256_sub_ps(one, _mm256_mul_ps(f, s)));
    const __m256 t = _mm256_mul_ps(v, _mm256_sub_ps(one, _mm256_mul_ps(_mm256_sub_ps(one, f), s)));
    const __m256 in0 = eq(sector, zero), in1 = eq(sector, one), in2 = eq(sector, c2);
    const __m256 in3 = eq(sector, c3), in4 = eq(sector, c4);
    __m256 outR = v;  // sectors 0 and 5
    outR = _mm256_blendv_ps(outR, q, in1);
    outR = _mm256_blendv_ps(outR, p, _mm256_or_ps(in2, in3));
    outR = _mm256_blendv_ps(outR, t, in4);
    __m256 outG = p;  // sectors 4 and 5
    outG = _mm256_blendv_ps(outG, t, in0);
    outG = _mm256_blendv_ps(outG, v, _mm256_or_ps(in1, in2));
    outG = _mm256_blendv_ps(outG, q, in3);
    __m256 outB = q;  // sector 5
    outB = _mm256_blendv_ps(outB, p, _mm256_or_ps(in0, in1));
    outB = _mm256_blendv_ps(outB, t, in2);
    outB = _mm256_blendv_ps(outB, v, _mm256_or_ps(in3, in4));

    lanes.r = qb::storedSamples(_mm256_mul_ps(outR, full), full);
    lanes.g = qb::storedSamples(_mm256_mul_ps(outG, full), full);
    lanes.b = qb::storedSamples(_mm256_mul_ps(outB, full), full);
    qb::storeRgbLanes(px, lanes);
  }
  for (; i < width; ++i, px += 4) hueShiftPixel(px, shift);
}

template <typename Sample>
void hueShiftRow(Sample* row, int width, int channels, double shift, bool avx2) {
  if (avx2 && channels == 4)
    hueShiftRowAvx2(row, width, shift);
  else
    hueShiftRowPortable(row, width, channels, shift);
}

// Pixel art's few colours: through the adjustments' per-colour memo.
template <typename Sample>
void hueShiftRegion(IntImage& image, const IntImage::Bounds& r, double shift,
                    qb::KernelLevel level) {
  const bool avx2 = level == qb::KernelLevel::Avx2Fma && std::fabs(shift) <= 360.0;
  qb::forEachModRowThroughMemo<Sample>(image, r, [&](Sample* p, int n, int channels) {
    hueShiftRow(p, n, channels, shift, avx2);
  });
}

}  // namespace

namespace qb {

void setPixelFromHSV8(uint8_t* pixel, float hue, float saturation, float value) {
  setPixelFromHsv(pixel, hue, saturation, value);
}

void setPixelFromHSV16(uint16_t* pixel, float hue, float saturation, float value) {
  setPixelFromHsv(pixel, hue, saturation, value);
}

}  // namespace qb

IntImageModHueShift::IntImageModHueShift(double amount) : IntImageMod("Hue Shift") {
  amountItem = addPercentParameter("Amount", amount);
}

void IntImageModHueShift::apply(IntImage* image, const IntImage::Bounds* region) {
  applyAtLevel(image, region, qb::bestKernelLevel());
}

void IntImageModHueShift::applyAtLevel(IntImage* image, const IntImage::Bounds* region,
                                       qb::KernelLevel level) {
  const double a = itemValue(amountItem);
  if (!image || !std::isfinite(a) || image->channels < 3) return;
  const IntImage::Bounds r = qb::modRegion(*image, region);
  if (r.width == 0 || r.height == 0) return;
  // d = a x 0.02 - 1 of a half turn: 0 and 100 turn by 180 degrees, 50 by none.
  const double shift = (a * 0.02 - 1.0) * 180.0;
  if (image->getBitDepth() == IntImage::INT_IMG_8)
    hueShiftRegion<uint8_t>(*image, r, shift, level);
  else
    hueShiftRegion<uint16_t>(*image, r, shift, level);
}
