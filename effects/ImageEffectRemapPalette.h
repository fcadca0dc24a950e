#pragma once

#include "effects/ImageEffect.h"

// The layer effect "Remap Palette" (type id 22, version 1): recolours visible
// pixels with a list of target colours. "match" chooses how a pixel finds its
// target: 0 "Luminance Order" / 1 "Luminance Order Full" by the rank of its
// colour among the image's colours sorted by luminance, 2 "Document Palette
// Order" / 3 "Document Palette Order Full" by the position of its colour in
// the document palette (the "Full" modes spread the ranks over all targets),
// 4 "Color Distance" the nearest target colour, 5 "Luminance Distance" the
// nearest target luminance. Unmatched pixels are kept or, with "mask", made
// transparent. The effect shows "tolerance" and "mask" only for the modes
// that use them.
class ImageEffectRemapPalette : public ImageEffect {
 public:
  static constexpr int kTypeId = 22;

  explicit ImageEffectRemapPalette(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  // Keeps the visibility of "tolerance" and "mask" of the keyframe whose
  // "match" changed in step with it.
  void parameterChanged(LxParameter* changed) override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // The order modes look colours up eight pixels at a time where the
  // processor has the vector instructions for it; the pixels are the same.
  // Not stored.
  bool vectorRows = true;
};
