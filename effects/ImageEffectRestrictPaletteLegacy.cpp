/*
 * Holds the settings of the legacy palette restriction and maps an image through them. The
 * constructor seeds each list with one opaque white, copySettings copies the three fields from
 * another effect of this type, and applyEffectInternal hands the palette and the chosen output
 * list to qb::mapToNearestColors.
 */
#include "effects/ImageEffectRestrictPaletteLegacy.h"

#include "effects/NearestColorMap.h"

ImageEffectRestrictPaletteLegacy::ImageEffectRestrictPaletteLegacy(bool enabled)
    : ImageEffect(enabled) {
  mainColors.append(LxRGBColor(255.0f, 255.0f, 255.0f, 255.0f));
  remapColors.append(LxRGBColor(255.0f, 255.0f, 255.0f, 255.0f));
}

ImageEffectRestrictPaletteLegacy::~ImageEffectRestrictPaletteLegacy() = default;

const char* ImageEffectRestrictPaletteLegacy::getName() const {
  return "Restrict Color Palette Legacy";
}

int ImageEffectRestrictPaletteLegacy::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectRestrictPaletteLegacy::createNew() const {
  return new ImageEffectRestrictPaletteLegacy(isEnabledAtFrame(0));
}

void ImageEffectRestrictPaletteLegacy::copySettings(const ImageEffect& from) {
  const auto* source = dynamic_cast<const ImageEffectRestrictPaletteLegacy*>(&from);
  // A source of any other effect type fails the cast and leaves every field unchanged.
  if (!source) return;
  mainColors = source->mainColors;
  remapColors = source->remapColors;
  doRemap = source->doRemap;
}

void ImageEffectRestrictPaletteLegacy::applyEffectInternal(IntImage* image,
                                                          const EffectApplyParameters* params) {
  if (!image || !params || !isEnabledAtFrame(params->frame.frame)) return;
  if (mainColors.count < 1) return;
  // The lists are copied, so the fields are only read during the mapping.
  const GrowArray<LxRGBColor> palette = mainColors;
  // Unequal lengths turn remapping off, so the palette is its own output and each pixel takes its
  // nearest palette colour.
  const bool remap = doRemap && remapColors.count == mainColors.count;
  const GrowArray<LxRGBColor> output = remap ? remapColors : mainColors;
  qb::mapToNearestColors(*image, palette, output);
}
