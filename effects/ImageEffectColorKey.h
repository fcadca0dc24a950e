#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Color Key" (type id 7, version 1): pixels near one of the
// key colours become transparent; their red, green and blue stay.
// Parameters: "colors" (the keys), "tolerance" (0..1; the squared RGB
// distance threshold is t^3 x 195075).
class ImageEffectColorKey : public ImageEffect {
 public:
  static constexpr int kTypeId = 7;

  explicit ImageEffectColorKey(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
