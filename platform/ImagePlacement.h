#pragma once

#include <cstdint>

namespace qb {

// Where each stored pixel of a picture goes in the loaded image, for the EXIF
// and TIFF orientations 1 to 8 (anything else acts as 1). Orientations 5 to 8
// turn the picture a quarter clockwise (stored pixel (x, y) of a W x H picture
// to (H - 1 - y, x)); then 3, 4, 7 and 8 flip it top to bottom and 2, 3, 5
// and 8 left to right:
//   1 as stored, 2 mirrored, 3 half a turn, 4 upside down, 5 transposed,
//   6 a quarter clockwise, 7 a quarter clockwise and upside down,
//   8 a quarter counter-clockwise.
// The destination pixel index is linear in x and y: origin + x stepX + y stepY.
struct Placement {
  int width, height;  // of the loaded image
  int64_t origin, stepX, stepY;

  int64_t index(int x, int y) const { return origin + x * stepX + y * stepY; }
  // True when stored row y lands unchanged as row y of the image.
  bool identity() const { return origin == 0 && stepX == 1 && stepY == width; }
};

inline Placement placementFor(int orientation, int width, int height) {
  const bool turned = orientation >= 5 && orientation <= 8;
  const bool flipRows = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
  const bool flipColumns =
      orientation == 2 || orientation == 3 || orientation == 5 || orientation == 8;
  const int outWidth = turned ? height : width;
  const int outHeight = turned ? width : height;
  const auto index = [&](int64_t x, int64_t y) {
    int64_t dx = turned ? height - 1 - y : x;
    int64_t dy = turned ? x : y;
    if (flipRows) dy = outHeight - 1 - dy;
    if (flipColumns) dx = outWidth - 1 - dx;
    return dy * outWidth + dx;
  };
  const int64_t origin = index(0, 0);
  return {outWidth, outHeight, origin, index(1, 0) - origin, index(0, 1) - origin};
}

// Copies one stored row of `width` pixels, `Samples` samples each, to its
// places in the image's sample buffer.
template <typename Sample, int Samples>
void placeRow(const Sample* row, int width, int y, const Placement& place, Sample* out) {
  int64_t index = place.index(0, y);
  for (int x = 0; x < width; ++x, row += Samples, index += place.stepX) {
    Sample* pixel = out + index * Samples;
    for (int k = 0; k < Samples; ++k) pixel[k] = row[k];
  }
}

}  // namespace qb
