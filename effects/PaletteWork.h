#pragma once

// Helpers shared by the palette-reduction effects (nearest-colour mapping,
// k-means, majority filter, gradation).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/ColorMatch.h"  // isRgba8Image: the format these effects change
#include "platform/ParallelFor.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

namespace qb {

// A palette's red, green and blue as separate arrays, for the pixel loops.
struct PaletteChannels {
  std::vector<float> r, g, b;
  int count = 0;

  explicit PaletteChannels(const GrowArray<LxRGBColor>& palette) : count(palette.count) {
    for (int i = 0; i < palette.count; ++i) {
      r.push_back(palette[i].r);
      g.push_back(palette[i].g);
      b.push_back(palette[i].b);
    }
  }
};

// Work that gathers per-task results (counters, offsets) splits the rows
// into at most 64 blocks of consecutive rows, the same whatever the thread
// count, so that the merged results do not depend on it.
inline int rowBlockCount(int height) { return std::max(0, std::min(height, 64)); }

// body(block, firstRow, endRow) for each block of rowBlockCount(height), in
// parallel.
template <typename Body>
void forEachRowBlock(int height, Body&& body) {
  const int blocks = rowBlockCount(height);
  parallelForRows(blocks, [&](int k) {
    body(k, int(int64_t(height) * k / blocks), int(int64_t(height) * (k + 1) / blocks));
  });
}

}  // namespace qb
