#pragma once

#include <cstdint>
#include <vector>

#include "effects/ImageEffect.h"

// The layer effect "Repeat" (type id 14, version 1): the content box (the
// bounding box of the visible pixels) is tiled over the layer image. "countx"
// and "county" copies (0: as many as cover the image) at steps of the box
// size plus "spacingx" / "spacingy" pixels; copies are composited in rows top
// to bottom, each left to right, over the image with its alpha cleared, so
// later copies cover earlier ones. Any format and depth.
class ImageEffectRepeat : public ImageEffect {
 public:
  static constexpr int kTypeId = 14;

  explicit ImageEffectRepeat(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // Positions of the copies along one axis, in drawing order, keeping only
  // those whose span [p, p + size) meets [0, limit). start is the content
  // box's position and step the copy step (not 0). count >= 1: start + k step
  // for k = 0 .. count - 1. count 0 (or below): every position of the lattice
  // start + k |step| from (start - |step| trunc(start / |step|)) - 2 |step| up
  // to limit + |step|, ascending. 64-bit throughout, so stored values near the
  // int32 limits cannot overflow, and only copies that meet the image are
  // visited.
  static std::vector<int32_t> copyPositions(int64_t start, int64_t step, int64_t count,
                                            int64_t size, int64_t limit);

  // Clears the image's alpha (as IntImage::clearAlpha) and composites tile at
  // every (column, row) pair of positions onto it with blend mode 0, copy rows
  // in list order and within a row copies in list order: the same composites,
  // pixel by pixel and in the same order, as one IntImage::drawImage call per
  // copy, but in one pass over the rows of the image, rows in parallel. The
  // tile has the image's format and depth.
  static void clearAndDrawCopies(IntImage& image, const IntImage& tile,
                                 const std::vector<int32_t>& columns,
                                 const std::vector<int32_t>& rows);

 private:
  int spacingXIndex_ = -1;
  int spacingYIndex_ = -1;
  int countXIndex_ = -1;
  int countYIndex_ = -1;
};
