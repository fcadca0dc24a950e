/*
 * Chooses the sample layout a lossless encoder writes and converts IntImage rows into it, a
 * fixed-size chunk at a time, through the image's 16-bit four-sample wide pixels.
 */
#include "platform/ImageRows.h"

#include <algorithm>

#include "platform/IccProfileCheck.h"
#include "std_core/ImageFile.h"
#include "std_core/IntImage.h"

namespace qb {

RowLayout losslessLayout(const IntImage& image, const ImageSaveOptions* options) {
  // No options means 8 bits.
  const bool deep = options && options->bitsPerChannel >= 9;
  int channels = image.channels;
  if (channels == 1 && options && iccProfileKind(options->iccProfile) == IccProfileKind::Rgb)
    channels = 3;
  return {channels, deep};
}

bool rowsMatch(const IntImage& image, const RowLayout& layout) {
  // A layout with overBlack never matches, so such rows are always packed.
  return !layout.overBlack && image.channels == layout.channels &&
         (image.getBitDepth() == IntImage::INT_IMG_16) == layout.deep;
}

void packRow(const IntImage& image, int y, const RowLayout& layout, void* out) {
  // 256 pixels of four 16-bit samples make a 2048-byte stack buffer, so rows of any width are
  // packed without heap memory.
  constexpr int kChunk = 256;
  uint16_t wide[kChunk * 4];
  uint8_t* out8 = static_cast<uint8_t*>(out);
  uint16_t* out16 = static_cast<uint16_t*>(out);
  const int channels = layout.channels;
  for (int x0 = 0; x0 < image.width; x0 += kChunk) {
    const int n = std::min(kChunk, image.width - x0);
    image.getRowWide(x0, y, n, wide);
    for (int i = 0; i < n; ++i) {
      uint16_t* p = wide + 4 * i;
      if (layout.overBlack) {
        // The same product as IntImage::premultiplyAlpha: alpha / 65535 in
        // single precision times the colour, truncated.
        const float a = float(p[3]) * 1.5259022e-5f;
        // Alpha 0 turns every colour sample to 0.
        for (int k = 0; k < 3; ++k) p[k] = uint16_t(a * float(p[k]));
      }
      // The offset uses the absolute column x0 + i, so chunks land next to each other in out.
      const size_t o = size_t(x0 + i) * size_t(channels);
      for (int k = 0; k < channels; ++k) {
        if (layout.deep)
          out16[o + k] = p[k];
        else
          out8[o + k] = uint8_t(p[k] >> 8);
      }
    }
  }
}

}  // namespace qb
