#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Disable Partial Alpha" (type id 1, version 1, no
// parameters): every alpha above 126 becomes 255, every other 0; colour bytes
// stay.
class ImageEffectAlphaFullOrNone : public ImageEffect {
 public:
  static constexpr int kTypeId = 1;

  explicit ImageEffectAlphaFullOrNone(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
