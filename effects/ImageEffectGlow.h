#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Glow" (type id 19, version 1): a stepped halo of one
// colour around the layer's content ("Outer") or along the inside of its edge
// ("Inner"), built from the squared distance of every pixel to the edge.
//
// Parameters, read by position: 0 "color" (one colour; only red, green and
// blue are used), 1 "radius" (pixels), 2 "divisions" (0..1, the share of the
// radius cut into flat steps), 3 "opacity", 4 "falloff" (0..2, 1 linear),
// 5 "style" ("Outer", "Inner").
class ImageEffectGlow : public ImageEffect {
 public:
  static constexpr int kTypeId = 19;

  explicit ImageEffectGlow(bool enabled);
  ~ImageEffectGlow() override;

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* img, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // Setters of the keyframe in force at `frame` (keyframe 0 for -1 or any
  // frame before the first keyframe); each runs the parameter's change
  // callback. setColorAtFrame sets "color" to the one colour (r, g, b, a) and
  // "opacity" to a.
  void setColorAtFrame(int frame, double r, double g, double b, double a);
  void setRadiusAtFrame(int radius, int frame);
  void setDivisionsAtFrame(int frame, float divisions);

 private:
  enum Param { COLOR = 0, RADIUS = 1, DIVISIONS = 2, OPACITY = 3, FALLOFF = 4, STYLE = 5 };
  // The parameter at `index` of the keyframe in force at `frame`; an index
  // beyond the keyframe's list throws std::out_of_range.
  LxParameter& paramInForce(int frame, int index);
};
