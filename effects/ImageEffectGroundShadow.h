#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Ground Shadow" (type id 25, version 1): a flat black
// ellipse on the ground under a sprite, sized from the width of the layer's
// content and the height of the image, optionally softened by an outer glow,
// with the layer's own pixels drawn over it.
//
// Parameters, read by key, all fractions: "opacity", "widthscale" (0.5 the
// content's width, 1 the image's), "height" (of the image height), "offsetx"
// (0.5 centred on the content), "offsety" (0 at the bottom, 1 at the top);
// and "softradius", the glow's radius in pixels.
class ImageEffectGroundShadow : public ImageEffect {
 public:
  static constexpr int kTypeId = 25;

  explicit ImageEffectGroundShadow(bool enabled);
  ~ImageEffectGroundShadow() override;

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* img, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
