/*
 * Implements the multi-pair colour remap and the "Remap Colors" effect that drives it. The
 * constructor registers a colour list (black then white by default) and a tolerance;
 * applyEffectInternal reads both at the frame and hands them to remapColorPairs. That function
 * converts the colours to 0..255, precomputes each pair's "to" bytes, then tests every visible
 * pixel against the pairs in order.
 */
#include "effects/ImageEffectRemapColorMulti.h"

#include <vector>

#include "effects/ColorMatch.h"

namespace {
const char* const kColors = "colors";
const char* const kTolerance = "tolerance";
}  // namespace

namespace qb {

void remapColorPairs(IntImage& image, const std::vector<DoubleColor>& colors, float tolerance,
                     int maxPairs) {
  if (!isRgba8Image(image)) return;
  const Colors255 c = colorsTo255(colors);
  // Integer division drops an odd last colour: five colours give two pairs, and colour 4 is never
  // read.
  int pairs = c.count() / 2;
  if (pairs > maxPairs) pairs = maxPairs;
  // Zero or one colour, or a maxPairs below 1, returns before the image is touched.
  if (pairs < 1) return;
  // The bytes each pair writes.
  std::vector<uint8_t> to(static_cast<size_t>(pairs) * 3);
  for (int k = 0; k < pairs; ++k) {
    // Pair k's "to" colour sits at index 2k + 1 (pair 1 reads colour 3); its "from" at 2k is what
    // pixelDistance gets below.
    const size_t from = static_cast<size_t>(2 * k + 1);
    to[3 * size_t(k)] = storeByte(c.r[from]);
    to[3 * size_t(k) + 1] = storeByte(c.g[from]);
    to[3 * size_t(k) + 2] = storeByte(c.b[from]);
  }
  const float threshold = toleranceThreshold(tolerance, kRemapToleranceScale);
  // Each pair measures the bytes now in the pixel, so a pair sees the colour
  // an earlier pair wrote.
  forEachVisiblePixel(image, [&](uint8_t* p) __attribute__((always_inline)) {
    for (int k = 0; k < pairs; ++k) {
      if (withinThreshold(pixelDistance(p, c, 2 * k), threshold)) writeOpaque(p, &to[3 * size_t(k)]);
    }
  });
}

}  // namespace qb

ImageEffectRemapColorMulti::ImageEffectRemapColorMulti(bool enabled) : ImageEffect(enabled) {
  addColorListParam(kColors, "Colors",
                    {DoubleColor(0.0, 0.0, 0.0, 1.0), DoubleColor(1.0, 1.0, 1.0, 1.0)}, true, 2, 0,
                    6);
  addDoubleParam(kTolerance, "Tolerance", DoubleValData{0.1, true, true, 0.0, 1.0}, 2);
}

const char* ImageEffectRemapColorMulti::getName() const { return "Remap Colors"; }

int ImageEffectRemapColorMulti::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectRemapColorMulti::createNew() const {
  return new ImageEffectRemapColorMulti(isEnabledAtFrame(0));
}

void ImageEffectRemapColorMulti::applyEffectInternal(IntImage* image,
                                                     const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  // Returning here on a non-RGBA image also skips the parameter reads, although remapColorPairs
  // repeats the check.
  if (!isEnabledAtFrame(frame) || !qb::isRgba8Image(*image)) return;
  const LxParameter colors = getParamAtFrameByName(kColors, frame);
  const float t = static_cast<float>(getParamAtFrameByName(kTolerance, frame).getDoubleVal());
  // INT32_MAX leaves the list length as the only bound on the number of pairs.
  qb::remapColorPairs(*image, colors.getColorListValColors(), t, INT32_MAX);
}
