#pragma once

#include <cstdint>
#include <vector>

#include "effects/ImageEffect.h"

namespace qb {

// The tolerance scale of the colour-pair effects: the float just below
// 195075, so that a tolerance of 1 does not reach white from black.
constexpr float kRemapToleranceScale = 195074.984375f;

// Replaces colours of an 8-bit RGBA image by from/to pairs of `colors` (colour
// 2k by colour 2k + 1, at most maxPairs pairs, a last unpaired colour unused):
// for each visible pixel and each pair in order, when the squared RGB distance
// of the pixel's current bytes to the "from" colour is at most
// t^3 x kRemapToleranceScale, the pixel takes the "to" colour (truncated to
// bytes) and alpha 255. Fewer than two colours, or another image, change
// nothing. Rows run in parallel.
void remapColorPairs(IntImage& image, const std::vector<DoubleColor>& colors, float tolerance,
                     int maxPairs);

}  // namespace qb

// The layer effect "Remap Colors" (type id 23, version 1): the colour list is
// read as from/to pairs; a visible pixel within the tolerance of a pair's
// first colour takes its second, the pairs applied in order to the colour the
// previous pair left (so replacements chain). Parameters: "colors",
// "tolerance".
class ImageEffectRemapColorMulti : public ImageEffect {
 public:
  static constexpr int kTypeId = 23;

  explicit ImageEffectRemapColorMulti(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;
};
