/*
 * Merges colours into a palette (cut to maxCount), finds a colour by its truncated RGB, and steps
 * a palette index around in a circle; the three functions share no state.
 */
#include "fileio/PaletteEdits.h"

#include <cmath>

GrowArray<LxRGBColor> mergePaletteColors(const GrowArray<LxRGBColor>& palette,
                                         const GrowArray<LxRGBColor>& added, bool append,
                                         int maxCount) {
  GrowArray<LxRGBColor> result;
  if (append) {
    for (int i = 0; i < palette.count; ++i) {
      bool comesAgain = false;
      // A palette colour that is also added moves to the added colours' place: palette [A, B] with
      // added [B, C] gives [A, B, C].
      for (int k = 0; k < added.count && !comesAgain; ++k) comesAgain = palette[i] == added[k];
      if (!comesAgain) result.add(palette[i]);
    }
  }
  for (int k = 0; k < added.count; ++k) result.add(added[k]);
  if (maxCount < 0) maxCount = 0;
  // Cutting the count keeps the first maxCount colours, so the earlier ones win.
  if (result.count > maxCount) result.count = maxCount;
  return result;
}

namespace {

// R, G and B truncated toward zero into whole; false for a component that is
// not a number or lies beyond any palette's range (it then matches nothing).
bool wholeRgb(const LxRGBColor& color, long long whole[3]) {
  const float components[3] = {color.r, color.g, color.b};
  for (int c = 0; c < 3; ++c) {
    if (!std::isfinite(components[c]) || std::fabs(components[c]) > 1.0e9f) return false;
    whole[c] = static_cast<long long>(std::trunc(components[c]));
  }
  return true;
}

}  // namespace

int findPaletteColorByWholeRgb(const GrowArray<LxRGBColor>& palette, const LxRGBColor& color) {
  long long wanted[3];
  if (!wholeRgb(color, wanted)) return -1;
  // The first match wins, and alpha is ignored: 12.9 and 12.0 match, and -0.5 matches 0.
  for (int i = 0; i < palette.count; ++i) {
    long long swatch[3];
    if (wholeRgb(palette[i], swatch) && swatch[0] == wanted[0] && swatch[1] == wanted[1] &&
        swatch[2] == wanted[2])
      return i;
  }
  return -1;
}

int steppedPaletteIndex(int found, int count, bool forward) {
  if (count <= 0) return -1;
  if (found < 0 || found >= count) return forward ? 0 : count - 1;
  // With count 4, forward from 3 gives 0 and backward from 0 gives (0 + 3) % 4 = 3.
  return forward ? (found + 1) % count : (found + count - 1) % count;
}
