/*
 * Converts the program's growable arrays to standard vectors, copying only the first `count`
 * elements and never the spare slots beyond them.
 */
#include "std_core/GrowArray.h"

std::vector<std::string> toStdVector(const GrowArray<GrowString>& strings) {
  std::vector<std::string> result;
  result.reserve(strings.count);
  for (int32_t i = 0; i < strings.count; ++i) result.emplace_back(strings.data[i].getCString());
  return result;
}

std::vector<LxRGBColor> toStdVector(const GrowArray<LxRGBColor>& colors) {
  return std::vector<LxRGBColor>(colors.data, colors.data + colors.count);
}
