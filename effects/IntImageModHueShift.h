#pragma once

#include <cstdint>

#include "effects/IntImageMod.h"
#include "std_core/CompositeKernels.h"

// "Hue Shift": turns the hue of every pixel by up to half a turn either way
// (amount 0 and 100 half a turn, 50 none), through single-precision HSV; alpha
// is untouched. Images with fewer than three channels are left unchanged.
class IntImageModHueShift : public IntImageMod {
 public:
  MultiData* amountItem;  // "Amount", 0..100

  explicit IntImageModHueShift(double amount);
  void apply(IntImage* image, const IntImage::Bounds* region) override;
  // apply() through the kernels of one level (which the CPU must support);
  // every level gives the same result.
  void applyAtLevel(IntImage* image, const IntImage::Bounds* region, qb::KernelLevel level);
};

namespace qb {

// Writes red, green and blue of an 8-bit (16-bit) pixel from a hue in degrees
// and saturation and value on 0..1, each channel times 255 (65535) in single
// precision and truncated. A hue outside [0, 360) is first brought into it by
// whole turns. Not the core's hsvToRgb, which wraps and scales its own way.
void setPixelFromHSV8(uint8_t* pixel, float hue, float saturation, float value);
void setPixelFromHSV16(uint16_t* pixel, float hue, float saturation, float value);

}  // namespace qb
