/*
 * Converts between the tools panel's pixel-scale controls and a pixelized size. The slider goes
 * through a power curve, and a typed side keeps the document's aspect ratio. The reverse mapping
 * raises to 1 / exponent.
 */
#include "interface/app/PixelScaleControls.h"

#include <algorithm>
#include <cmath>

#include "std_core/NumberText.h"

PixelizedSize pixelizedSizeForSlider(float value, float exponent, int32_t width, int32_t height) {
  const float factor = std::pow(value, exponent);
  PixelizedSize size;
  size.width = std::max(1, static_cast<int32_t>(static_cast<float>(width) * factor));
  size.height = std::max(1, static_cast<int32_t>(static_cast<float>(height) * factor));
  return size;
}

PixelizedSize pixelizedSizeForSide(const std::string& text, bool widthSide, int32_t width,
                                   int32_t height) {
  int typed = 0;
  if (!qb::parseInt(text, typed)) typed = 0;
  const int32_t side = widthSide ? width : height;
  const int32_t other = widthSide ? height : width;
  // The upper bound is at least 1, so the clamp's bounds stay ordered for a zero side. Typing 5000
  // into the width field of a 1000-wide document gives 1000.
  const int32_t given = std::clamp(typed, 1, std::max(side, 1));
  // Typing 250 into the width field of a 1000 x 500 document gives a height of 500 x 250 / 1000 =
  // 125.
  const float derived = static_cast<float>(other) * static_cast<float>(given) /
                        static_cast<float>(side);
  const int32_t otherSide = std::max(1, static_cast<int32_t>(derived));
  PixelizedSize size;
  size.width = widthSide ? given : otherSide;
  size.height = widthSide ? otherSide : given;
  return size;
}

float sliderValueForPixelizedWidth(int32_t pixelWidth, int32_t width, float exponent) {
  const float r = static_cast<float>(pixelWidth) / static_cast<float>(width);
  const float u = 1.0f / static_cast<float>(width);
  const float d = r - u;
  // Width 100 of 1000: r 0.1, u 0.001, d 0.099, v = 0.099 - 0.000099 = 0.098901.
  const float v = static_cast<float>(static_cast<double>(d) -
                                     static_cast<double>(u) * static_cast<double>(d));
  return std::pow(v, 1.0f / exponent);
}
