#pragma once

#include "effects/ImageEffect.h"

// The older layer effect "Remap Color" (type id 9, version 1): one from/to
// pair, as one pair of Remap Colors. Parameters: "colors" (two colours, not
// editable), "tolerance".
class ImageEffectRemapColorSingleLegacy : public ImageEffect {
 public:
  static constexpr int kTypeId = 9;

  explicit ImageEffectRemapColorSingleLegacy(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
