#pragma once
// Palettes as the tests write them (vectors of colours) and as the program
// keeps them (GrowArray).

#include <vector>

#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

namespace qbtest {

using Colors = std::vector<LxRGBColor>;

inline GrowArray<LxRGBColor> listOf(const Colors& colors) {
  GrowArray<LxRGBColor> list;
  for (const LxRGBColor& c : colors) list.add(c);
  return list;
}

inline Colors vectorOf(const GrowArray<LxRGBColor>& list) {
  return Colors(list.data, list.data + list.count);
}

}  // namespace qbtest
