#include "effects/ImageEffectNoise.h"

#include <cmath>
#include <cstdint>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"
#include "std_core/QbAssert.h"

namespace {

// What one application needs per pixel, read once.
struct NoiseSetup {
  uint32_t s0;          // height x effect index x width (mod 2^32)
  float limit;          // hit when the hit hash is at most density^2
  int count;            // number of colours
  float countPlus1;     // (count + 1) as a float, for the colour pick
  float mix;            // x
  float keep;           // 1 - x
  uint8_t clearedAlpha; // trunc((1 - x) 255), the alpha of hits without colours
  const qb::Colors255* colors;
};

// One row of pixels `channels` bytes apart (4 with alpha, 3 without: such
// pixels count as opaque and their alpha is neither read nor written).
//
// Pixel (x, y) is hit when h(s0 + 2939 y + x) <= density^2. Without colours a
// hit sets alpha to trunc((1 - x) 255). With one colour C each of red, green
// and blue becomes trunc((1 - x) own + x C), x C fused onto the rounded first
// product. With k >= 2 the colour is number trunc((k + 1) h(2939 s0 + 2939 y +
// 2 x)) mod k: (k + 1) h can reach k only for the top hash values, which fold
// onto 0, so the first colour comes up twice as often as each other one.
template <int channels>
__attribute__((always_inline)) inline void noiseRow(uint8_t* row, int width, uint32_t y,
                                                    const NoiseSetup& n) {
  const uint32_t hitBase = n.s0 + 2939u * y;
  const uint32_t colourBase = 2939u * n.s0 + 2939u * y;
  for (int x = 0; x < width; ++x, row += channels) {
    if (channels == 4 && row[3] == 0) continue;
    const uint32_t ux = static_cast<uint32_t>(x);
    if (!(qb::hashUnit(qb::hash31(hitBase + ux)) <= n.limit)) continue;
    if (n.count == 0) {
      if (channels == 4) row[3] = n.clearedAlpha;
      continue;
    }
    size_t i = 0;
    if (n.count >= 2) {
      const float pick = n.countPlus1 * qb::hashUnit(qb::hash31(colourBase + 2u * ux));
      i = static_cast<size_t>(static_cast<int64_t>(pick) % n.count);
    }
    const qb::Colors255& c = *n.colors;
    row[0] = qb::storeByte(qb::sumOfProductsFused(n.keep, float(row[0]), n.mix, c.r[i]));
    row[1] = qb::storeByte(qb::sumOfProductsFused(n.keep, float(row[1]), n.mix, c.g[i]));
    row[2] = qb::storeByte(qb::sumOfProductsFused(n.keep, float(row[2]), n.mix, c.b[i]));
  }
}

template <int channels>
void noiseRowPortable(uint8_t* row, int width, uint32_t y, const NoiseSetup& n) {
  noiseRow<channels>(row, width, y, n);
}
// The same with std::fmaf as one instruction; identical results.
template <int channels>
QB_AVX2_FMA void noiseRowAvx2(uint8_t* row, int width, uint32_t y, const NoiseSetup& n) {
  noiseRow<channels>(row, width, y, n);
}

template <int channels>
void noiseRows(IntImage& image, const NoiseSetup& n) {
  const int width = image.width;
  const size_t stride = static_cast<size_t>(width) * channels;
  uint8_t* const base = image.data;
  const bool avx2 = qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;
  qb::parallelForRows(image.height, [&](int y) {
    uint8_t* row = base + static_cast<size_t>(y) * stride;
    if (avx2) {
      noiseRowAvx2<channels>(row, width, static_cast<uint32_t>(y), n);
    } else {
      noiseRowPortable<channels>(row, width, static_cast<uint32_t>(y), n);
    }
  });
}

}  // namespace

ImageEffectNoise::ImageEffectNoise(bool enabled) : ImageEffect(enabled) {
  colorsIndex = addColorListParam("colors", "Colors", {DoubleColor(0.0, 0.0, 0.0, 1.0)}, true, 1, 0);
  densityIndex = addDoubleParam("density", "Density", DoubleValData{0.2, true, true, 0.0, 1.0}, 2);
  mixIndex = addDoubleParam("mix", "Mix", DoubleValData{1.0, true, true, 0.0, 1.0}, 2);
}

const char* ImageEffectNoise::getName() const { return "Noise"; }

int ImageEffectNoise::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectNoise::createNew() const { return new ImageEffectNoise(isEnabledAtFrame(0)); }

void ImageEffectNoise::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame)) return;
  const int components = image->channels;
  QB_ASSERT(components >= 3);
  const qb::Colors255 colors =
      qb::colorsTo255(getParamAtFrame(colorsIndex, frame).getColorListValColors());
  const float density = static_cast<float>(getParamAtFrame(densityIndex, frame).getDoubleVal());
  const float mix = static_cast<float>(getParamAtFrame(mixIndex, frame).getDoubleVal());
  if (image->width < 1 || image->height < 1) return;
  // Bytes only: a 16-bit image is handed back unchanged.
  if (image->getBitDepth() != IntImage::INT_IMG_8 || image->data == nullptr) return;

  NoiseSetup n;
  n.s0 = static_cast<uint32_t>(image->height) * static_cast<uint32_t>(params->effectIndex) *
         static_cast<uint32_t>(image->width);
  n.limit = density * density;
  n.count = colors.count();
  n.countPlus1 = static_cast<float>(n.count + 1);
  n.mix = mix;
  n.keep = 1.0f - mix;
  n.clearedAlpha = qb::storeByte(n.keep * 255.0f);
  n.colors = &colors;
  if (components >= 4) {
    noiseRows<4>(*image, n);
  } else if (n.count > 0) {
    noiseRows<3>(*image, n);
  }
}
