#pragma once

#include "effects/ImageEffect.h"
#include "effects/PaletteKMeans.h"

// The layer effect "Auto Limit Colors" (type id 8, version 1): the older form
// of Auto Palette. Its palette starts as a ramp of greys, is refined by three
// k-means steps and every pixel takes its nearest palette colour; no forced
// colours, no smoothing.
//
// Parameter: "levels" ("Color Count", 1..64).
class ImageEffectAutoColorLegacy : public ImageEffect {
 public:
  static constexpr int kTypeId = 8;

  explicit ImageEffectAutoColorLegacy(bool enabled);
  ~ImageEffectAutoColorLegacy() override;

  const char* getName() const override;
  int getTypeId() const override;
  // 8-bit RGBA images only; others are left unchanged.
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
 private:
  // The k-means working buffers (a label and a copy of each visible pixel),
  // kept from one application to the next: fresh pages for them cost more
  // than the steps themselves. Not copied with the effect.
  qb::PaletteKMeans kmeans_;
};
