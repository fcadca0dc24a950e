/*
 * Reduces an 8-bit RGBA image to `levels` colours. A grey ramp seeds the palette, three k-means
 * steps over the image refine it, and a restrict-palette effect then recolours the image with the
 * result. The k-means object is a member, so its buffers carry over from one application to the
 * next.
 */
#include "effects/ImageEffectAutoColorLegacy.h"

#include <algorithm>

#include "effects/ImageEffectRestrictPaletteLegacy.h"
#include "effects/PaletteWork.h"
#include "effects/PaletteKMeans.h"

ImageEffectAutoColorLegacy::ImageEffectAutoColorLegacy(bool enabled) : ImageEffect(enabled) {
  addIntParam("levels", "Color Count", IntValData{4, true, true, 1, 64});
}

ImageEffectAutoColorLegacy::~ImageEffectAutoColorLegacy() = default;

const char* ImageEffectAutoColorLegacy::getName() const { return "Auto Limit Colors"; }

int ImageEffectAutoColorLegacy::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectAutoColorLegacy::createNew() const {
  // Only the enabled state at frame 0 is passed on; the copy starts with the constructor's
  // parameter defaults.
  return new ImageEffectAutoColorLegacy(isEnabledAtFrame(0));
}

void ImageEffectAutoColorLegacy::applyEffectInternal(IntImage* image,
                                                     const EffectApplyParameters* params) {
  if (!image || !params) return;
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !qb::isRgba8Image(*image)) return;

  // Stored counts are not limited: keep them to the control's range (at least
  // one seed).
  const int levels = std::clamp(getParamAtFrameByName("levels", frame).getIntVal(), 1, 64);
  // Grey i is trunc(i x 255 / L): 0, 63, 127, 191 for L = 4; never 255.
  GrowArray<LxRGBColor> palette;
  for (int i = 0; i < levels; ++i) {
    const float grey = float(i * 255 / levels);
    palette.append(LxRGBColor(grey, grey, grey, 255.0f));
  }
  // The steps run in sequence, each fed the palette the previous one returned.
  for (int step = 0; step < 3; ++step) palette = kmeans_.step(*image, palette);

  // A temporary mapper, built enabled and given the same params, so it runs at the same frame with
  // this palette as its colours.
  ImageEffectRestrictPaletteLegacy mapper(true);
  mapper.mainColors = palette;
  mapper.applyEffectInternal(image, params);
}
