#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Outline" (type id 3, version 1): one-pixel rings of colour
// around the layer's content ("Full", "Smooth") or along the inside of its
// edge ("Interior Tint", "Interior Color"), one ring per colour of the list,
// each one pixel further out (or in) than the last. "Outline Only" leaves the
// rings without the content.
//
// Only 8-bit RGBA images are outlined; any other image is left as it is.
class ImageEffectOutline : public ImageEffect {
 public:
  static constexpr int kTypeId = 3;

  // Parameter indices, in the order of keyframe 0.
  enum Param { COLORS = 0, STYLE = 1, OUTLINE_ONLY = 2 };
  enum Style { FULL = 0, SMOOTH = 1, INTERIOR_TINT = 2, INTERIOR_COLOR = 3 };

  explicit ImageEffectOutline(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
