#pragma once

#include <cstdint>

#include "effects/ImageEffect.h"
#include "std_core/DoubleColor.h"

// The layer effect "Drop Shadow" (type id 20, version 2): the layer's
// silhouette in one colour, moved a distance in a direction and softened
// across its edge, behind the layer's pixels; "shadowonly" removes the layer
// itself. Version 2 flipped the sign of the direction's vertical component;
// upgradeVersion converts version-1 values.
class ImageEffectShadow : public ImageEffect {
 public:
  static constexpr int kTypeId = 20;

  explicit ImageEffectShadow(bool enabled);
  ~ImageEffectShadow() override;

  const char* getName() const override;
  void upgradeVersion() override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* img, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // Composites the colour (components and alpha q on 0..1) behind an 8-bit
  // RGBA pixel: opaque pixels stay, transparent ones take the colour, others
  // are the pixel over the colour.
  static void blendColorBehindPixel(uint8_t* pixel, const DoubleColor& colour);

  // Positions of the parameters in keyframe 0, recorded by the constructor.
  int32_t colorIndex = 0;
  int32_t opacityIndex = 0;
  int32_t radiusIndex = 0;
  int32_t divisionsIndex = 0;
  int32_t shadowOnlyIndex = 0;
  int32_t directionIndex = 0;
  int32_t distanceIndex = 0;
};
