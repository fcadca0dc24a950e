#include "effects/ImageEffectColorKey.h"

#include "effects/ColorMatch.h"

namespace {
const char* const kColors = "colors";
const char* const kTolerance = "tolerance";
}  // namespace

ImageEffectColorKey::ImageEffectColorKey(bool enabled) : ImageEffect(enabled) {
  addColorListParam(kColors, "Colors", {DoubleColor(0.0, 1.0, 0.0, 1.0)}, true, 1, 0);
  addDoubleParam(kTolerance, "Tolerance", DoubleValData{0.1, true, true, 0.0, 1.0}, 2);
}

const char* ImageEffectColorKey::getName() const { return "Color Key"; }

int ImageEffectColorKey::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectColorKey::createNew() const {
  return new ImageEffectColorKey(isEnabledAtFrame(0));
}

// A visible pixel is keyed when its squared RGB distance to some key colour is
// at most t^3 x 195075 (the smallest distance being within the threshold is
// the same as any one being so). Alpha becomes 0; red, green and blue stay.
void ImageEffectColorKey::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !qb::isRgba8Image(*image)) return;
  const qb::Colors255 keys =
      qb::colorsTo255(getParamAtFrameByName(kColors, frame).getColorListValColors());
  const int count = keys.count();
  if (count == 0) return;
  const float t = static_cast<float>(getParamAtFrameByName(kTolerance, frame).getDoubleVal());
  const float threshold = qb::toleranceThreshold(t);
  qb::forEachVisiblePixel(*image, [&](uint8_t* p) __attribute__((always_inline)) {
    for (int i = 0; i < count; ++i) {
      if (qb::withinThreshold(qb::pixelDistance(p, keys, i), threshold)) {
        p[3] = 0;
        return;
      }
    }
  });
}
