#include "effects/IntImageModContrast.h"

#include <cmath>

#include "effects/EffectMath.h"

namespace {

// The curve of one sample x on 0..M about the pivot o, H = M - o, with the
// exponent k, in double precision:
//   x > o:   M - H ((M - x) / H)^k
//   x < o:   o (x / o)^k
//   x == o:  x
// Exponents above 1 stretch both sides away from the pivot, below 1 squeeze
// them towards it. Neither quotient divides by zero: x > o needs o < M and
// x < o needs o > 0.
template <typename Sample>
struct ContrastCurve {
  static constexpr int kFull = sizeof(Sample) == 1 ? 255 : 65535;
  double k;
  int32_t o;

  Sample operator()(int x) const {
    double v;
    if (x > o) {
      const double h = double(kFull) - double(o);
      v = double(kFull) - h * std::pow((double(kFull) - double(x)) / h, k);
    } else if (x < o) {
      v = double(o) * std::pow(double(x) / double(o), k);
    } else {
      v = double(x);
    }
    return qb::storedSample<Sample>(v);
  }
};

}  // namespace

IntImageModContrast::IntImageModContrast(double amount, double origin)
    : IntImageMod("Contrast") {
  amountItem = addPercentParameter("Amount", amount);
  originItem = addPercentParameter("Contrast Origin", origin);
}

void IntImageModContrast::apply(IntImage* image, const IntImage::Bounds* region) {
  const double a = itemValue(amountItem);
  const double origin = itemValue(originItem);
  if (!image || a == 50.0 || !std::isfinite(a) || !std::isfinite(origin)) return;
  const IntImage::Bounds r = qb::modRegion(*image, region);
  if (r.width == 0 || r.height == 0) return;
  const double k = qb::stretchedStrength(a * 0.02);
  const int channels = std::min(image->channels, 3);
  if (image->getBitDepth() == IntImage::INT_IMG_8) {
    const int32_t o = qb::saturatingInt(origin * 2.5500000000000003);
    qb::mapRegionSamples<uint8_t>(*image, r, channels, ContrastCurve<uint8_t>{k, o});
  } else {
    const int32_t o = qb::saturatingInt(origin * 655.35);
    qb::mapRegionSamples<uint16_t>(*image, r, channels, ContrastCurve<uint16_t>{k, o});
  }
}
