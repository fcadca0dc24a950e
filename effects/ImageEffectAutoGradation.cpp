/*
 * Posterizes 8-bit RGBA images by luminance. A parallel pass counts the luminances of pixels with
 * nonzero alpha, one histogram per row block. thresholds() turns the summed counts into step
 * boundaries, and gradation() gives one colour per step. A 256-entry table maps every luminance to
 * its step's colour, and a second parallel pass rewrites red, green and blue, leaving alpha alone.
 * The majority filter runs last when smoothing is above zero.
 */
#include "effects/ImageEffectAutoGradation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/ColorMatch.h"
#include "effects/EffectMath.h"
#include "effects/MajorityFilter.h"
#include "effects/PaletteWork.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"

#include <immintrin.h>

namespace {

// Luminances of a row of pixels.
void rowLuminancePortable(const uint8_t* p, int pixels, uint8_t* out) {
  // Also finishes the zero to three pixels left over by the AVX2 routine.
  for (int x = 0; x < pixels; ++x, p += 4)
    out[x] = uint8_t(ImageEffectAutoGradation::luminance(p[0], p[1], p[2]));
}

// Four pixels per step in double precision, the operations of luminance() in
// the same order.
QB_AVX2_FMA void rowLuminanceAvx2(const uint8_t* p, int pixels, uint8_t* out) {
  // Each 16-byte load holds four pixels as 32-bit lanes: red in bits 0..7, green 8..15, blue
  // 16..23. Alpha is never read.
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m256d kr = _mm256_set1_pd(0.299);
  const __m256d kg = _mm256_set1_pd(0.587);
  const __m256d kb = _mm256_set1_pd(0.114);
  int x = 0;
  for (; x + 4 <= pixels; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * x));
    const __m256d r = _mm256_cvtepi32_pd(_mm_and_si128(v, byteMask));
    const __m256d g = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(v, 8), byteMask));
    const __m256d b = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(v, 16), byteMask));
    __m256d y = _mm256_mul_pd(kr, r);
    y = _mm256_fmadd_pd(kg, g, y);
    y = _mm256_fmadd_pd(kb, b, y);
    // Truncates, as int() does in luminance().
    const __m128i lum = _mm256_cvttpd_epi32(y);
    // Saturating packs to 16 and then 8 bits leave the four luminances in the low four bytes.
    const uint32_t packed = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(
        _mm_packus_epi32(lum, lum), _mm_setzero_si128())));
    std::memcpy(out + x, &packed, 4);
  }
  rowLuminancePortable(p + 4 * x, pixels - x, out + x);
}

}  // namespace

ImageEffectAutoGradation::ImageEffectAutoGradation(bool enabled) : ImageEffect(enabled) {
  addColorListParam("colors", "Colors",
                    {DoubleColor(0.3, 0.3, 0.3, 1.0), DoubleColor(0.7, 0.7, 0.7, 1.0)}, false, 2,
                    0);
  addIntParam("levels", "Gradations", IntValData{4, true, true, 2, 64});
  addDoubleParam("smoothing", "Smoothing", DoubleValData{0.0, true, true, 0.0, 2.0}, 2);
  setVersion(2);
}

ImageEffectAutoGradation::~ImageEffectAutoGradation() = default;

const char* ImageEffectAutoGradation::getName() const { return "Auto Gradation"; }

int ImageEffectAutoGradation::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectAutoGradation::createNew() const {
  return new ImageEffectAutoGradation(isEnabledAtFrame(0));
}

int ImageEffectAutoGradation::luminance(uint8_t r, uint8_t g, uint8_t b) {
  return int(qb::luminance(double(r), double(g), double(b)));
}

std::vector<int32_t> ImageEffectAutoGradation::thresholds(const int32_t counts[255], int levels) {
  std::vector<int32_t> result{0};
  int64_t total = 0;
  for (int i = 0; i < 255; ++i) total += counts[i];
  int64_t running = 0;
  int k = 1;
  for (int b = 0; b < 255; ++b) {
    running += counts[b];
    // Example with 255 bins of count 1 and levels 4: running passes 63.75 at b = 63, 127.5 at b =
    // 127 and 191.25 at b = 191, giving {0, 63, 127, 191}. The size check then stops the loop.
    if (float(running) / float(total) > float(k) / float(levels)) {
      result.push_back(b);
      ++k;
    }
    // The leading 0 counts towards `levels`.
    if (int64_t(result.size()) >= int64_t(levels)) break;
  }
  return result;
}

GrowArray<LxRGBColor> ImageEffectAutoGradation::gradation(const LxRGBColor& a,
                                                          const LxRGBColor& b, int n) {
  GrowArray<LxRGBColor> palette;
  // Reached when thresholds() returned only {0}, for example when no pixel was counted.
  if (n <= 1) {
    palette.append(LxRGBColor(a.r, a.g, a.b, 255.0f));
    return palette;
  }
  const float last = float(n - 1);
  for (int i = 0; i < n; ++i) {
    const float u = float(i) / last;
    palette.append(LxRGBColor(std::fmaf(b.r - a.r, u, a.r), std::fmaf(b.g - a.g, u, a.g),
                              (b.b - a.b) * float(i) / last + a.b, 255.0f));
  }
  return palette;
}

void ImageEffectAutoGradation::applyEffectInternal(IntImage* image,
                                                   const EffectApplyParameters* params) {
  if (!image || !params) return;
  const int32_t frame = params->frame.frame;
  if (!isEnabledAtFrame(frame) || !qb::isRgba8Image(*image)) return;

  // Not clamped here; thresholds() stops on the list's size.
  const int levels = getParamAtFrameByName("levels", frame).getIntVal();
  const std::vector<DoubleColor> colors =
      getParamAtFrameByName("colors", frame).getColorListValColors();
  if (colors.empty()) return;
  const DoubleColor& dark = colors[0];
  const DoubleColor& light = colors.size() > 1 ? colors[1] : colors[0];
  const LxRGBColor a(qb::colorTo255(dark.r), qb::colorTo255(dark.g), qb::colorTo255(dark.b));
  const LxRGBColor b(qb::colorTo255(light.r), qb::colorTo255(light.g), qb::colorTo255(light.b));

  const int width = image->width;
  const int height = image->height;
  uint8_t* const data = image->data;
  // Rows are taken as packed, four bytes per pixel.
  const size_t stride = size_t(width) * 4;

  // Visible pixels by luminance (255 counted aside and dropped); counters per
  // block of rows, summed afterwards.
  const bool avx2 = qb::bestKernelLevel() == qb::KernelLevel::Avx2Fma;
  auto rowLuminance = [avx2](const uint8_t* p, int pixels, uint8_t* out) {
    if (avx2) {
      rowLuminanceAvx2(p, pixels, out);
    } else {
      rowLuminancePortable(p, pixels, out);
    }
  };
  const int blocks = qb::rowBlockCount(height);
  // Each block gets its own 256 counters, so threads never share one. Slot 255 exists for
  // luminance-255 pixels but is never summed.
  std::vector<int32_t> partial(size_t(blocks) * 256, 0);
  qb::forEachRowBlock(height, [&](int k, int first, int end) {
    int32_t* mine = partial.data() + size_t(k) * 256;
    std::vector<uint8_t> lum(static_cast<size_t>(width));
    for (int y = first; y < end; ++y) {
      const uint8_t* p = data + size_t(y) * stride;
      rowLuminance(p, width, lum.data());
      for (int x = 0; x < width; ++x)
        if (p[4 * x + 3] != 0) ++mine[lum[size_t(x)]];
    }
  });
  // Only luminances 0..254 enter the totals.
  int32_t counts[255] = {};
  for (int k = 0; k < blocks; ++k)
    for (int i = 0; i < 255; ++i) counts[i] += partial[size_t(k) * 256 + size_t(i)];

  const std::vector<int32_t> steps = thresholds(counts, levels);
  // One colour per threshold, so every step index used below is in range.
  const GrowArray<LxRGBColor> palette = gradation(a, b, int(steps.size()));

  // The colour of each luminance 0..255: the step is the largest i with
  // threshold i at or below it.
  uint8_t table[256][3];
  // Example with thresholds {0, 63, 127, 191}: luminance 62 gives step 0, 100 gives step 1, and
  // 255 gives step 3. Luminance 255 is not counted but is still mapped.
  for (int lum = 0; lum < 256; ++lum) {
    int step = 0;
    for (int i = 1; i < int(steps.size()); ++i)
      if (steps[size_t(i)] <= lum) step = i;
    const LxRGBColor& c = palette[step];
    table[lum][0] = qb::storeByte(c.r);
    table[lum][1] = qb::storeByte(c.g);
    table[lum][2] = qb::storeByte(c.b);
  }
  // Each row's luminances are taken before that row is written, so working in place is sound.
  // Transparent pixels are recoloured too.
  qb::parallelForRows(height, [&](int y) {
    uint8_t* p = data + size_t(y) * stride;
    std::vector<uint8_t> lum(static_cast<size_t>(width));
    rowLuminance(p, width, lum.data());
    for (int x = 0; x < width; ++x, p += 4) {
      const uint8_t* c = table[lum[size_t(x)]];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
    }
  });

  const double smoothing = getParamAtFrameByName("smoothing", frame).getDoubleVal();
  // Compared in float; only a positive value smooths.
  if (static_cast<float>(smoothing) > 0.0f) qb::smoothImageByMajority(image, float(smoothing));
}
