#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Animate Transform" (type id 24, version 1). It changes no
// pixels: it answers getFrameTransforms with one matrix for the time being
// rendered, which the renderer multiplies into the layer's draw matrices (in
// pixels of the rendered image). The layer moves along "direction" at "speed"
// document pixels per second (y up on the screen), turns clockwise at
// "rotationSpeed" degrees per second and scales linearly, reaching
// "scaleSpeed" after one second, all about its pivot. A non-zero "duration"
// bounds the time: "Loop", "One Shot" or "Boomerang".
class ImageEffectAnimateTransform : public ImageEffect {
 public:
  static constexpr int kTypeId = 24;

  explicit ImageEffectAnimateTransform(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  // Exactly one matrix. The enabled flags are not looked at: the renderer asks
  // only while the keyframe in force is enabled.
  GrowArray<MatrixOld> getFrameTransforms(const EffectApplyParameters& params) const override;
  // Leaves the image unchanged.
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

 private:
  int durationIndex_ = -1;
  int repeatIndex_ = -1;
  int directionIndex_ = -1;
  int speedIndex_ = -1;
  int rotationSpeedIndex_ = -1;
  int scaleSpeedIndex_ = -1;
};
