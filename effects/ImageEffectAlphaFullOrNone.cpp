#include "effects/ImageEffectAlphaFullOrNone.h"

#include <cstring>

#include "effects/ColorMatch.h"

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

// One RGBA pixel as a little-endian word (alpha in the top byte): alpha 127..255
// becomes 255, 0..126 becomes 0; the colour bytes pass through.
inline uint32_t alphaFullOrNone(uint32_t pixel) {
  return (pixel & 0x00FFFFFFu) | ((pixel >> 24) > 126u ? 0xFF000000u : 0u);
}

// Eight pixels per step, in a form the compiler turns into vector code; the
// rest one by one.
inline __attribute__((always_inline)) void alphaRow(uint8_t* row, int width) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    uint32_t w[8];
    std::memcpy(w, row + 4 * x, sizeof w);
    for (uint32_t& v : w) v = alphaFullOrNone(v);
    std::memcpy(row + 4 * x, w, sizeof w);
  }
  for (; x < width; ++x) {
    uint8_t& a = row[4 * x + 3];
    a = a > 126 ? 255 : 0;
  }
}

void alphaRowPortable(uint8_t* row, int width) { alphaRow(row, width); }
QB_AVX2_FMA void alphaRowAvx2(uint8_t* row, int width) { alphaRow(row, width); }

}  // namespace

ImageEffectAlphaFullOrNone::ImageEffectAlphaFullOrNone(bool enabled) : ImageEffect(enabled) {}

const char* ImageEffectAlphaFullOrNone::getName() const { return "Disable Partial Alpha"; }

int ImageEffectAlphaFullOrNone::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectAlphaFullOrNone::createNew() const {
  return new ImageEffectAlphaFullOrNone(isEnabledAtFrame(0));
}

void ImageEffectAlphaFullOrNone::applyEffectInternal(IntImage* image,
                                                     const EffectApplyParameters* params) {
  if (!qb::isRgba8Image(*image) || !isEnabledAtFrame(params->frame.frame)) return;
  const int width = image->width;
  const size_t stride = static_cast<size_t>(width) * 4;
  uint8_t* const base = image->data;
  const bool avx2 = qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;
  qb::parallelForRows(image->height, [&](int y) {
    uint8_t* row = base + static_cast<size_t>(y) * stride;
    if (avx2) {
      alphaRowAvx2(row, width);
    } else {
      alphaRowPortable(row, width);
    }
  });
}
