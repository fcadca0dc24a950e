#include "effects/IntImageModSaturation.h"

#include <cmath>

#include "effects/RgbaLanes.h"

namespace {

// With r, g, b the samples (0..M) and w the luma weights, the luma is
//   L = sqrt(w0 r^2 + w1 g^2 + w2 b^2)
// (each square formed exactly in double, the products summed red, green,
// blue) and every channel x becomes L + (x - L) s, stored truncated and
// clamped to 0..M. The weights add up to a hair below 1 in double, so the
// grey of a grey level can come out one lower.
using SaturationConstants = qb::SaturationRow;

template <typename Sample>
inline void saturatePixel(Sample* p, const SaturationConstants& c) {
  const double r = p[0], g = p[1], b = p[2];
  const double l = std::sqrt(c.w0 * (r * r) + c.w1 * (g * g) + c.w2 * (b * b));
  p[0] = qb::storedSample<Sample>(l + (r - l) * c.s);
  p[1] = qb::storedSample<Sample>(l + (g - l) * c.s);
  p[2] = qb::storedSample<Sample>(l + (b - l) * c.s);
}

template <typename Sample>
void saturationRowPortable(Sample* p, int width, int channels, const SaturationConstants& c) {
  for (int i = 0; i < width; ++i, p += channels) saturatePixel(p, c);
}

// Four pixels of saturatePixel at once, in the same operations and order.
QB_AVX2_FMA inline __attribute__((always_inline)) __m256d saturatedLanes(
    __m256d x, __m256d l, __m256d s) {
  return _mm256_add_pd(l, _mm256_mul_pd(_mm256_sub_pd(x, l), s));
}

template <typename Sample>
QB_AVX2_FMA void saturationRowAvx2(Sample* p, int width, const SaturationConstants& c) {
  const __m256d w0 = _mm256_set1_pd(c.w0), w1 = _mm256_set1_pd(c.w1), w2 = _mm256_set1_pd(c.w2);
  const __m256d s = _mm256_set1_pd(c.s);
  const __m256d full = _mm256_set1_pd(sizeof(Sample) == 1 ? 255.0 : 65535.0);
  int i = 0;
  for (; i + 8 <= width; i += 8, p += 32) {
    qb::RgbLanes px = qb::loadRgbLanes(p);
    __m256d out[2][3];
    for (int half = 0; half < 2; ++half) {
      const __m256d r = half ? qb::highLanesAsDouble(px.r) : qb::lowLanesAsDouble(px.r);
      const __m256d g = half ? qb::highLanesAsDouble(px.g) : qb::lowLanesAsDouble(px.g);
      const __m256d b = half ? qb::highLanesAsDouble(px.b) : qb::lowLanesAsDouble(px.b);
      const __m256d sum =
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w0, _mm256_mul_pd(r, r)),
                                      _mm256_mul_pd(w1, _mm256_mul_pd(g, g))),
                        _mm256_mul_pd(w2, _mm256_mul_pd(b, b)));
      const __m256d l = _mm256_sqrt_pd(sum);
      out[half][0] = saturatedLanes(r, l, s);
      out[half][1] = saturatedLanes(g, l, s);
      out[half][2] = saturatedLanes(b, l, s);
    }
    px.r = qb::storedSamples(out[0][0], out[1][0], full);
    px.g = qb::storedSamples(out[0][1], out[1][1], full);
    px.b = qb::storedSamples(out[0][2], out[1][2], full);
    qb::storeRgbLanes(p, px);
  }
  for (; i < width; ++i, p += 4) saturatePixel(p, c);
}

template <typename Sample>
void saturateRow(Sample* row, int width, int channels, const SaturationConstants& c) {
  if (c.level == qb::KernelLevel::Avx2Fma && channels == 4)
    saturationRowAvx2(row, width, c);
  else
    saturationRowPortable(row, width, channels, c);
}

}  // namespace

IntImageModSaturation::IntImageModSaturation(double amount) : IntImageMod("Saturation") {
  amountItem = addPercentParameter("Amount", amount);
}

void IntImageModSaturation::apply(IntImage* image, const IntImage::Bounds* region) {
  applyAtLevel(image, region, qb::bestKernelLevel());
}

void IntImageModSaturation::applyAtLevel(IntImage* image, const IntImage::Bounds* region,
                                         qb::KernelLevel level) {
  const double a = itemValue(amountItem);
  if (!image || !std::isfinite(a) || image->channels < 3) return;
  const IntImage::Bounds r = qb::modRegion(*image, region);
  if (r.width == 0 || r.height == 0) return;
  const qb::SaturationRow pass = qb::saturationRowFor(*this, a, level);
  const int channels = image->channels;
  if (image->getBitDepth() == IntImage::INT_IMG_8)
    qb::forEachModRow<uint8_t>(*image, r, [&](uint8_t* row, int w) { pass(row, w, channels); });
  else
    qb::forEachModRow<uint16_t>(*image, r, [&](uint16_t* row, int w) { pass(row, w, channels); });
}

namespace qb {

void SaturationRow::operator()(uint8_t* row, int width, int channels) const {
  saturateRow(row, width, channels, *this);
}

void SaturationRow::operator()(uint16_t* row, int width, int channels) const {
  saturateRow(row, width, channels, *this);
}

SaturationRow saturationRowFor(const IntImageModSaturation& mod, double amount,
                               KernelLevel level) {
  return {mod.lumaWeights[0], mod.lumaWeights[1], mod.lumaWeights[2],
          stretchedStrength(amount * 0.02), level};
}

}  // namespace qb
