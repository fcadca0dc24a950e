#pragma once

#include <cstdint>

class IntImage;
struct ImageSaveOptions;

namespace qb {

// How an encoder wants its rows: samples per pixel (1 grey, 3 RGB, 4 RGBA)
// and 8 or 16 bits per sample.
struct RowLayout {
  int channels;
  bool deep;
  // Colour multiplied by alpha and alpha dropped: the picture as it looks over
  // black, for types that cannot store alpha.
  bool overBlack = false;
};

// The layout a lossless type with alpha stores the image in: its own
// channels (grey written as RGB when the options bring an RGB profile to
// embed, since a grey file cannot carry one), 16 bits per sample when the
// options ask for 9 or more bits, else 8.
RowLayout losslessLayout(const IntImage& image, const ImageSaveOptions* options);

// True when row y of the image already has the layout, so that an encoder can
// take the image's own samples without a copy.
bool rowsMatch(const IntImage& image, const RowLayout& layout);

// Row y of the image in the layout, through the wide pixel: 8-bit samples
// become 16-bit by x 257, 16-bit become 8-bit by their high byte, grey gives
// R = G = B, a missing alpha is full and grey output keeps red. `out` holds
// width x channels samples of the layout's depth.
void packRow(const IntImage& image, int y, const RowLayout& layout, void* out);

}  // namespace qb
