#pragma once

#include "effects/IntImageMod.h"
#include "std_core/CompositeKernels.h"

// "Saturation": moves red, green and blue away from (amount above 50) or
// towards (below 50) the pixel's luma grey; 0 gives the grey itself. Images
// with fewer than three channels are left unchanged.
class IntImageModSaturation : public IntImageMod {
 public:
  MultiData* amountItem;  // "Amount", 0..100

  explicit IntImageModSaturation(double amount);
  void apply(IntImage* image, const IntImage::Bounds* region) override;
  // apply() through the kernels of one level (which the CPU must support);
  // every level gives the same result.
  void applyAtLevel(IntImage* image, const IntImage::Bounds* region, qb::KernelLevel level);
};

namespace qb {

// What the saturation adjustment does to one row of `width` pixels of
// `channels` (3 or 4) samples: the luma weights and the factor s (amount x
// 0.02, stretched above 1). For adjustments that end with a saturation pass
// and run it on each row while the row is at hand.
struct SaturationRow {
  double w0, w1, w2;
  double s;
  KernelLevel level;

  void operator()(uint8_t* row, int width, int channels) const;
  void operator()(uint16_t* row, int width, int channels) const;
};

// The row pass of an IntImageModSaturation with this amount (finite).
SaturationRow saturationRowFor(const IntImageModSaturation& mod, double amount,
                               KernelLevel level);

}  // namespace qb
