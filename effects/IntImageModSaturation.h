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
