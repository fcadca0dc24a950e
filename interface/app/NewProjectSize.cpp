#include "interface/app/NewProjectSize.h"

#include <algorithm>
#include <cmath>

#include "std_core/ImageLimits.h"

namespace {

// trunc(factor x side) in single precision; -1 when the product is no
// number or too large for an image side (converting it would be undefined).
int32_t scaledSide(int32_t side, float factor) {
  const float product = static_cast<float>(side) * factor;
  if (!std::isfinite(product) || product >= static_cast<float>(kMaxImagePixels)) return -1;
  return static_cast<int32_t>(product);
}

}  // namespace

NewProjectSize newProjectSize(int32_t width, int32_t height, float scale) {
  NewProjectSize size;
  size.width = scaledSide(width, scale);
  size.height = scaledSide(height, scale);
  if (size.width < 1 || size.height < 1 || !imageSizeAllowed(size.width, size.height)) return size;
  const float reduction = 1.0f / std::max(scale, 1.0f);
  size.pixelWidth = std::max(scaledSide(size.width, reduction), 1);
  size.pixelHeight = std::max(scaledSide(size.height, reduction), 1);
  size.valid = true;
  return size;
}
