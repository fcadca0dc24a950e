#pragma once

#include <cstdint>

#include "effects/ImageEffect.h"

// The layer effect "Color Adjustments" (type id 21, version 1): hue shift,
// saturation, exposure and contrast of the whole image, in that order.
// Parameters, all doubles 0..100 shown as sliders, 50 meaning no change:
// "exposure", "contrast", "saturation", "hueshift". Works on 8-bit and 16-bit
// images; contrast pivots on origin 35.
class ImageEffectColorAdjustments : public ImageEffect {
 public:
  static constexpr int kTypeId = 21;
  static constexpr double kContrastOrigin = 35.0;

  // Positions of the parameters in keyframe 0.
  int32_t exposureIndex;
  int32_t contrastIndex;
  int32_t saturationIndex;
  int32_t hueShiftIndex;

  explicit ImageEffectColorAdjustments(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
