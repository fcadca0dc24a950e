#pragma once

#include "effects/ImageEffect.h"

// The older layer effect "Restrict Color Palette" with a tolerance (type id
// 10, version 1): a visible pixel within the tolerance of its nearest listed
// colour takes that colour; the others are kept or, with "mask", made
// transparent. Parameters: "colors", "tolerance", "mask".
class ImageEffectRestrictPaletteToleranceLegacy : public ImageEffect {
 public:
  static constexpr int kTypeId = 10;

  explicit ImageEffectRestrictPaletteToleranceLegacy(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
