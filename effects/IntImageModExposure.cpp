#include "effects/IntImageModExposure.h"

#include <cmath>
#include <vector>

#include "effects/IntImageModSaturation.h"

namespace {

// The curve of one sample x on 0..M, with e = amount x 0.02 (e != 1) and the
// exponent g = 1 / (2 - e) for e >= 1, else 1 / e:
//   e == 0:  0
//   e > 1:   M - M ((M - max(x, 1)) / M)^g     brighter
//   e < 1:   M (min(x, M - 1) / M)^g           darker
// in single precision: the quotient, the power, the product and the
// difference. Taking x as at least 1 (at most M - 1) moves black (white) too.
// At e = 2 the exponent is infinite and every sample becomes M.
template <typename Sample>
struct ExposureCurve {
  static constexpr int kFull = sizeof(Sample) == 1 ? 255 : 65535;
  double e;
  float g;

  Sample operator()(int x) const {
    const float full = static_cast<float>(kFull);
    float v;
    if (e == 0.0) {
      v = 0.0f;
    } else if (e > 1.0) {
      const float q = static_cast<float>(kFull - std::max(x, 1)) / full;
      v = full - full * std::pow(q, g);
    } else {
      const float q = static_cast<float>(std::min(x, kFull - 1)) / full;
      v = full * std::pow(q, g);
    }
    return qb::storedSample<Sample>(v);
  }
};

// The curve on the first `channels` samples of every pixel of the region,
// followed on each row by the saturation pass when there is one. With the
// pass the result depends on the pixel's red, green and blue together, and
// goes through the adjustments' per-colour memo.
template <typename Sample>
void exposeRegion(IntImage& image, const IntImage::Bounds& r, int channels,
                  const ExposureCurve<Sample>& curve, const qb::SaturationRow* pass) {
  if (!pass) {
    qb::mapRegionSamples<Sample>(image, r, channels, curve);
    return;
  }
  std::vector<Sample> table;
  if (qb::sampleTableWorthIt<Sample>(size_t(r.width) * size_t(r.height) * 3))
    table = qb::sampleTable<Sample>(curve);
  const Sample* const t = table.empty() ? nullptr : table.data();
  qb::forEachModRowThroughMemo<Sample>(image, r, [&](Sample* row, int width, int stride) {
    if (t) {
      qb::mapRgbThroughTable(row, width, stride, t);
    } else {
      Sample* p = row;
      for (int i = 0; i < width; ++i, p += stride)
        for (int k = 0; k < 3; ++k) p[k] = curve(p[k]);
    }
    (*pass)(row, width, stride);
  });
}

}  // namespace

IntImageModExposure::IntImageModExposure(double amount) : IntImageMod("Exposure") {
  amountItem = addPercentParameter("Amount", amount);
}

void IntImageModExposure::apply(IntImage* image, const IntImage::Bounds* region) {
  const double a = itemValue(amountItem);
  if (!image || !std::isfinite(a)) return;
  const double e = a * 0.02;
  if (e == 1.0) return;
  const IntImage::Bounds r = qb::modRegion(*image, region);
  if (r.width == 0 || r.height == 0) return;
  const double g = e >= 1.0 ? 1.0 / (2.0 - e) : 1.0 / e;
  const int channels = std::min(image->channels, 3);
  // Darker pictures lose saturation too: a saturation pass with amount
  // 50 (1 - |e - 1|)^0.4, the power in single precision, run on each row right
  // after its exposure. Far below the limits (e < 0) the base is negative and
  // the amount NaN: no pass, as a saturation adjustment of that amount would
  // do nothing.
  bool saturate = false;
  IntImageModSaturation saturation(50.0);
  qb::SaturationRow pass{};
  if (e < 1.0) {
    const float keep = std::pow(static_cast<float>(1.0 - std::fabs(e - 1.0)), 0.4f);
    const double amount = 50.0 * static_cast<double>(keep);
    saturate = std::isfinite(amount) && image->channels >= 3;
    if (saturate) pass = qb::saturationRowFor(saturation, amount, qb::bestKernelLevel());
  }
  if (image->getBitDepth() == IntImage::INT_IMG_8)
    exposeRegion(*image, r, channels, ExposureCurve<uint8_t>{e, static_cast<float>(g)},
                 saturate ? &pass : nullptr);
  else
    exposeRegion(*image, r, channels, ExposureCurve<uint16_t>{e, static_cast<float>(g)},
                 saturate ? &pass : nullptr);
}
