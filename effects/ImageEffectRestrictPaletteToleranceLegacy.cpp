#include "effects/ImageEffectRestrictPaletteToleranceLegacy.h"

#include <vector>

#include "effects/ColorMatch.h"

namespace {
const char* const kColors = "colors";
const char* const kTolerance = "tolerance";
const char* const kMask = "mask";
}  // namespace

ImageEffectRestrictPaletteToleranceLegacy::ImageEffectRestrictPaletteToleranceLegacy(bool enabled)
    : ImageEffect(enabled) {
  addColorListParam(kColors, "Colors", {DoubleColor(0.0, 0.0, 0.0, 1.0)}, true, 1, 0);
  addDoubleParam(kTolerance, "Tolerance", DoubleValData{0.1, true, true, 0.0, 1.0}, 2);
  addBoolParam(kMask, "Mask Unmatched Colors", false);
}

const char* ImageEffectRestrictPaletteToleranceLegacy::getName() const {
  return "Restrict Color Palette";
}

int ImageEffectRestrictPaletteToleranceLegacy::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectRestrictPaletteToleranceLegacy::createNew() const {
  return new ImageEffectRestrictPaletteToleranceLegacy(isEnabledAtFrame(0));
}

// Each visible pixel finds its nearest colour (the first of equally near
// ones). Within t^3 x 195075 it takes that colour, written as
// trunc(component x 255) in double precision from the list (not the float
// used for the distance), and alpha 255; beyond it, it is kept or, with
// "mask", made transparent.
void ImageEffectRestrictPaletteToleranceLegacy::applyEffectInternal(
    IntImage* image, const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !qb::isRgba8Image(*image)) return;
  const LxParameter colorParam = getParamAtFrameByName(kColors, frame);
  const std::vector<DoubleColor>& colors = colorParam.getColorListValColors();
  const qb::Colors255 c = qb::colorsTo255(colors);
  if (c.count() == 0) return;
  const float t = static_cast<float>(getParamAtFrameByName(kTolerance, frame).getDoubleVal());
  const bool mask = getParamAtFrameByName(kMask, frame).getBoolVal();
  const float threshold = qb::toleranceThreshold(t);
  std::vector<uint8_t> out;
  for (const DoubleColor& colour : colors) {
    out.push_back(qb::storeByte(colour.r * 255.0));
    out.push_back(qb::storeByte(colour.g * 255.0));
    out.push_back(qb::storeByte(colour.b * 255.0));
  }
  qb::forEachVisiblePixel(*image, [&](uint8_t* p) __attribute__((always_inline)) {
    float distance;
    const int i = qb::nearestColor(p, c, &distance);
    if (qb::withinThreshold(distance, threshold)) {
      qb::writeOpaque(p, &out[3 * size_t(i)]);
    } else if (mask) {
      p[3] = 0;
    }
  });
}
