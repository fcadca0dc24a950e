#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Auto Shade" (type id 13, version 1): sorts the layer's
// opaque pixels into tone levels, one per colour of the list, and tints each
// with its level's colour. "Rounded" levels follow the depth inside the
// silhouette, pushed towards the light direction; "Directional" levels follow
// the position along the light direction. The first colour is the level of
// the edge (or the far side), the last that of the deepest (or lit) pixels.
//
// Only 8-bit RGBA images are shaded; any other image is left as it is.
class ImageEffectAutoshade : public ImageEffect {
 public:
  static constexpr int kTypeId = 13;

  enum Style { ROUNDED = 0, DIRECTIONAL = 1 };

  explicit ImageEffectAutoshade(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
