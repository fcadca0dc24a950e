/*
 * Gives the adjustment base its constructor, its parameter handling and the region clipping every
 * adjustment uses. Items added through addParameter are kept in order and, while ownsParameters is
 * not 0, are freed with the adjustment. modRegion is the first check each apply makes.
 */
#include "effects/IntImageMod.h"

#include "std_core/BoundsIntersection.h"

IntImageMod::IntImageMod(const std::string& modName) : name(modName) {}

IntImageMod::~IntImageMod() {
  // Items are deleted only while ownsParameters is not 0; otherwise the pointers are just dropped.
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
  // The value is stored as given, even outside 0..100.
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
  // Returns the default bounds for an image with no pixels or another depth.
  if (!image.data || (depth != IntImage::INT_IMG_8 && depth != IntImage::INT_IMG_16)) return out;
  if (!region) {
    out.width = image.width;
    out.height = image.height;
    return out;
  }
  // A region reaching past the image keeps only its overlap with the image.
  return intersectBounds(*region, IntImage::Bounds{0, 0, image.width, image.height});
}

}  // namespace qb
