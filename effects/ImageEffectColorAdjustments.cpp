#include "effects/ImageEffectColorAdjustments.h"

#include "effects/IntImageModContrast.h"
#include "effects/IntImageModExposure.h"
#include "effects/IntImageModHueShift.h"
#include "effects/IntImageModSaturation.h"

namespace {
DoubleValData percentSlider() { return DoubleValData{50.0, true, true, 0.0, 100.0}; }
}  // namespace

ImageEffectColorAdjustments::ImageEffectColorAdjustments(bool enabled) : ImageEffect(enabled) {
  exposureIndex = addDoubleParam("exposure", "Exposure", percentSlider(), 2);
  contrastIndex = addDoubleParam("contrast", "Contrast", percentSlider(), 2);
  saturationIndex = addDoubleParam("saturation", "Saturation", percentSlider(), 2);
  hueShiftIndex = addDoubleParam("hueshift", "Hue Shift", percentSlider(), 2);
}

const char* ImageEffectColorAdjustments::getName() const { return "Color Adjustments"; }

int ImageEffectColorAdjustments::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectColorAdjustments::createNew() const {
  return new ImageEffectColorAdjustments(isEnabledAtFrame(0));
}

// Each adjustment is made from the value at the frame, applied to the whole
// image and dropped. Whether the effect is on is the renderer's decision. Even
// with every value at 50 the hue shift takes every pixel through HSV and back
// (greys come back unchanged at 8 bits).
void ImageEffectColorAdjustments::applyEffectInternal(IntImage* image,
                                                      const EffectApplyParameters* params) {
  if (!image || !params) return;
  const int32_t frame = params->frame.frame;
  const double hueShift = getParamAtFrame(hueShiftIndex, frame).getDoubleVal();
  const double saturation = getParamAtFrame(saturationIndex, frame).getDoubleVal();
  const double exposure = getParamAtFrame(exposureIndex, frame).getDoubleVal();
  const double contrast = getParamAtFrame(contrastIndex, frame).getDoubleVal();
  IntImageModHueShift(hueShift).apply(image, nullptr);
  IntImageModSaturation(saturation).apply(image, nullptr);
  IntImageModExposure(exposure).apply(image, nullptr);
  IntImageModContrast(contrast, kContrastOrigin).apply(image, nullptr);
}
