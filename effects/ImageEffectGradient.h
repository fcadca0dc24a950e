#pragma once

#include <cstdint>

#include "effects/ImageEffect.h"

// The layer effect "Gradient" (type id 16, version 2): a stepped linear
// gradient of the colours of a list, with "steps" intermediate colours
// inserted between neighbouring colours, laid along a direction and stretched
// over the extent of the layer's visible pixels in that direction, shaped by a
// bias curve and blended onto the visible pixels with a blend mode.
// Parameters: "colors", "angle" (a direction; only its direction counts),
// "steps" (slider position s: trunc(1000 s^4) intermediate colours per pair),
// "bias" (0..2: below 1 more of the first colours, above 1 more of the last),
// "blend" (the amount, 0..1) and "blendmode" (one of the twelve modes).
// Version-1 documents stored the count itself in "steps"; upgradeVersion turns
// it into the slider position.
class ImageEffectGradient : public ImageEffect {
 public:
  static constexpr int kTypeId = 16;

  // intermediate colours = trunc(stepsScale x s^stepsExponent)
  float stepsScale = 1000.0f;
  float stepsExponent = 4.0f;
  // Positions of the parameters in keyframe 0, recorded by the constructor.
  int32_t colorsIndex = -1;
  int32_t angleIndex = -1;
  int32_t stepsIndex = -1;
  int32_t biasIndex = -1;
  int32_t blendIndex = -1;
  int32_t blendmodeIndex = -1;

  explicit ImageEffectGradient(bool enabled);

  const char* getName() const override;
  // Version 1 or below: each keyframe's "steps" count v becomes
  // (v / stepsScale)^(1 / stepsExponent), then the version is 2.
  void upgradeVersion() override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
