#pragma once

#include "effects/IntImageMod.h"

// "Contrast": pushes the first min(channels, 3) samples of each pixel away
// from (amount above 50) or towards (below 50) a pivot set by the origin; 50
// changes nothing.
class IntImageModContrast : public IntImageMod {
 public:
  MultiData* amountItem;  // "Amount", 0..100
  MultiData* originItem;  // "Contrast Origin", 0..100: the pivot on the sample scale

  IntImageModContrast(double amount, double origin);
  void apply(IntImage* image, const IntImage::Bounds* region) override;
};
