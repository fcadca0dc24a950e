/*
 * Implements the older single-pair "Remap Color" effect on top of the shared remapColorPairs. The
 * constructor registers a two-colour list and a tolerance. applyEffectInternal reads both at the
 * frame and passes them on with a limit of one pair.
 */
#include "effects/ImageEffectRemapColorSingleLegacy.h"

#include "effects/ImageEffectRemapColorMulti.h"

namespace {
const char* const kColors = "colors";
const char* const kTolerance = "tolerance";
}  // namespace

ImageEffectRemapColorSingleLegacy::ImageEffectRemapColorSingleLegacy(bool enabled)
    : ImageEffect(enabled) {
  addColorListParam(kColors, "Colors",
                    {DoubleColor(0.0, 0.0, 0.0, 1.0), DoubleColor(1.0, 1.0, 1.0, 1.0)}, false, 2,
                    0);
  addDoubleParam(kTolerance, "Tolerance", DoubleValData{0.1, true, true, 0.0, 1.0}, 2);
}

const char* ImageEffectRemapColorSingleLegacy::getName() const { return "Remap Color"; }

int ImageEffectRemapColorSingleLegacy::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectRemapColorSingleLegacy::createNew() const {
  return new ImageEffectRemapColorSingleLegacy(isEnabledAtFrame(0));
}

// Colour 0 becomes colour 1; a stored list of fewer than two colours does
// nothing.
void ImageEffectRemapColorSingleLegacy::applyEffectInternal(IntImage* image,
                                                            const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  // Unlike the multi-pair effect there is no RGBA check here; remapColorPairs returns on other
  // images itself.
  if (!isEnabledAtFrame(frame)) return;
  const LxParameter colors = getParamAtFrameByName(kColors, frame);
  const float t = static_cast<float>(getParamAtFrameByName(kTolerance, frame).getDoubleVal());
  // A limit of 1 means any colours past index 1 are ignored.
  qb::remapColorPairs(*image, colors.getColorListValColors(), t, 1);
}
