#pragma once

#include <vector>

#include "effects/ImageEffect.h"

// The layer effect "Colorize" (type id 4): tints the image with one colour.
// Version 2 (new effects) blends the colour into every pixel with one of ten
// blend modes at "amount" times the pixel's own alpha. Version 1 (older
// documents, never upgraded) either shifts hue and saturation toward the
// colour's ("Hue") or mixes the colour into visible pixels ("Solid").
// Parameters: "color" (only the first colour is used), "style" (version 1),
// "blend" (version 2: an index into blendModeIds), "amount" (0..1). The
// version decides which of "style" and "blend" the effects panel shows.
class ImageEffectColorize : public ImageEffect {
 public:
  static constexpr int kTypeId = 4;

  // The blend modes offered by "blend", by choice index: every mode but the
  // two alpha modes (0 to 9).
  std::vector<int> blendModeIds;

  explicit ImageEffectColorize(bool enabled);

  const char* getName() const override;
  // Stores the version and, in every keyframe, shows "style" and hides
  // "blend" below version 2, the other way round from version 2 on.
  void setVersion(int newVersion) override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // The version-1 algorithm.
  void applyLegacy(IntImage* image, const EffectApplyParameters* params);
};
