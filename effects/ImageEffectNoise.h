#pragma once

#include <cstdint>

#include "effects/ImageEffect.h"

// The layer effect "Noise" (type id 12, version 1): scatters the colours of a
// list over visible pixels, or without colours makes pixels (partly)
// transparent. Which pixels are hit, and which colour each takes, is a hash of
// the pixel position, the image size and the effect's position in its layer's
// list: the same at every frame, and a higher density only adds hits.
// Parameters: "colors", "density" (0..1; a pixel is hit with probability
// density^2), "mix" (0..1, the strength of the colour, or of the clearing).
class ImageEffectNoise : public ImageEffect {
 public:
  static constexpr int kTypeId = 12;

  // Positions of the parameters in keyframe 0, recorded by the constructor.
  int32_t colorsIndex = -1;
  int32_t densityIndex = -1;
  int32_t mixIndex = -1;

  explicit ImageEffectNoise(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
