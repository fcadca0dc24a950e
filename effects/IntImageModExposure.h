#pragma once

#include "effects/IntImageMod.h"

// "Exposure": brightens (amount above 50) or darkens (below 50) the first
// min(channels, 3) samples of each pixel; 50 changes nothing. Darkening also
// takes saturation away, more the darker it gets.
class IntImageModExposure : public IntImageMod {
 public:
  MultiData* amountItem;  // "Amount", 0..100

  explicit IntImageModExposure(double amount);
  void apply(IntImage* image, const IntImage::Bounds* region) override;
};
