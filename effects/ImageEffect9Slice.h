#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/ImageEffect.h"

// The choices of a 9-slice expand mode, by mode number: "Extend", "Stretch",
// "Repeat".
std::vector<std::string> makeExpandModeChoices();

// The layer effect "9-Slice" (type id 27, version 1): the content box grows by
// "width" pixels to the right and "height" pixels upwards (its left and bottom
// edges stay) the way a 9-slice sprite grows: the corners ("leftslice",
// "rightslice", "topslice", "bottomslice" wide) are copied, the edges and the
// centre extended, stretched or repeated ("expandmode"). 8-bit RGBA only.
class ImageEffect9Slice : public ImageEffect {
 public:
  static constexpr int kTypeId = 27;

  enum ExpandMode { kExtend = 0, kStretch = 1, kRepeat = 2 };

  explicit ImageEffect9Slice(bool enabled);

  const char* getName() const override;
  int getTypeId() const override;
  void applyEffectInternal(IntImage* image, const EffectApplyParameters* params) override;
  ImageEffect* createNew() const override;

  // Fills the destination rectangle (dx, dy, dw, dh) of dst from the source
  // rectangle (sx, sy, sw, sh) of src, an 8-bit RGBA image, by mode: 0 extend
  // (the source centred, its outer rows and columns repeated outwards), 1
  // stretch (nearest pixel), 2 repeat (from the left edge; rows aligned to end
  // at the bottom edge). Every byte is taken through 0..1 and back: b x
  // 0.00392156862745098 in double, then trunc(x 255), or trunc(x 65535) into a
  // 16-bit RGBA dst. Pixels outside either image are skipped; an empty
  // rectangle, a mode outside 0..2 or another format draws nothing.
  // Coordinates are 64-bit so that stored growths near the int32 limits do not
  // overflow; only destination pixels inside dst are visited.
  static void drawSlice(IntImage& dst, const IntImage& src, int64_t sx, int64_t sy, int64_t sw,
                        int64_t sh, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int32_t mode);

 private:
  int leftIndex_ = -1;
  int rightIndex_ = -1;
  int topIndex_ = -1;
  int bottomIndex_ = -1;
  int widthIndex_ = -1;
  int heightIndex_ = -1;
  int expandModeIndex_ = -1;
};
