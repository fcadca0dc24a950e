#include "effects/IntImageMod.h"

IntImageMod::IntImageMod(const std::string& modName) : name(modName) {}

IntImageMod::~IntImageMod() {
  if (ownsParameters != 0)
    for (MultiData* item : parameters) delete item;
  parameters.clear();
}

MultiData* IntImageMod::addParameter(MultiData* item) {
  parameters.push_back(item);
  return item;
}

MultiData* IntImageMod::addPercentParameter(const std::string& itemName, double value) {
  MultiData* item = new MultiData(itemName, false);
  item->value = MultiDataDoubleWithLimits{value, 0.0, 100.0};
  return addParameter(item);
}

double IntImageMod::itemValue(const MultiData* item) {
  const auto* v = std::get_if<MultiDataDoubleWithLimits>(&item->value);
  return v ? v->value : 0.0;
}

namespace qb {

IntImage::Bounds modRegion(const IntImage& image, const IntImage::Bounds* region) {
  IntImage::Bounds out;
  const int depth = image.getBitDepth();
  if (!image.data || (depth != IntImage::INT_IMG_8 && depth != IntImage::INT_IMG_16)) return out;
  if (!region) {
    out.width = image.width;
    out.height = image.height;
    return out;
  }
  // In 64 bits: x + width may not fit in 32.
  const int64_t x0 = std::max<int64_t>(region->x, 0);
  const int64_t y0 = std::max<int64_t>(region->y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(region->x) + region->width, image.width);
  const int64_t y1 = std::min<int64_t>(int64_t(region->y) + region->height, image.height);
  if (x1 <= x0 || y1 <= y0) return out;
  out.x = int32_t(x0);
  out.y = int32_t(y0);
  out.width = int32_t(x1 - x0);
  out.height = int32_t(y1 - y0);
  return out;
}

}  // namespace qb
