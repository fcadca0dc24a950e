#pragma once

#include "effects/ImageEffect.h"
#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

// The layer effect "Restrict Color Palette Legacy" (type id 2, version 1):
// every pixel's red, green and blue become those of the nearest colour of a
// fixed palette, or of the colour at the same position of a second, equally
// long list. It is also the program's nearest-colour mapper: the automatic
// palette effects construct one, set mainColors to their palette and apply it.
//
// Its settings are plain fields, not keyframed parameters: keyframe 0 holds no
// parameter, and only the enabled flag of the keyframe in force matters. The
// effects panel and the document files read and write the fields directly
// ("maincolors", "remapcolors", "doremap").
class ImageEffectRestrictPaletteLegacy : public ImageEffect {
 public:
  static constexpr int kTypeId = 2;

  GrowArray<LxRGBColor> mainColors;   // the palette, components on 0..255
  GrowArray<LxRGBColor> remapColors;  // output colour of each palette colour, by position
  bool doRemap = false;               // use remapColors when it is as long as mainColors

  // One opaque white colour in each list, remapping off.
  explicit ImageEffectRestrictPaletteLegacy(bool enabled);
  ~ImageEffectRestrictPaletteLegacy() override;

  const char* getName() const override;
  int getTypeId() const override;
  // Maps every pixel of an 8-bit RGBA image (alpha untouched, transparent
  // pixels included) when the keyframe in force is enabled and mainColors is
  // not empty; other images are left unchanged.
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  // Default fields: callers copy the three fields themselves.
  ImageEffect* createNew() const override;
  void copySettings(const ImageEffect& from) override;
};
