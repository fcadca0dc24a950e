#include "effects/NearestColorMap.h"

#include <immintrin.h>

#include <cstring>
#include <vector>

#include "effects/EffectMath.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"

namespace qb {

namespace {

inline uint32_t packRgb(const LxRGBColor& c);

// The palette's components plus the output colour of each entry as a packed
// pixel with alpha 0 (the pixel's own alpha is or-ed in).
struct MapTables : PaletteChannels {
  std::vector<uint32_t> out;
  MapTables(const GrowArray<LxRGBColor>& palette, const GrowArray<LxRGBColor>& output)
      : PaletteChannels(palette) {
    for (int i = 0; i < palette.count; ++i) out.push_back(packRgb(output[i]));
  }
};

inline uint32_t packRgb(const LxRGBColor& c) {
  return uint32_t(storeByte(c.r)) | (uint32_t(storeByte(c.g)) << 8) |
         (uint32_t(storeByte(c.b)) << 16);
}

// Index of the palette colour nearest to pixel p (strictly nearer wins).
inline int nearestIndex(const MapTables& t, uint32_t p) {
  const float R = float(p & 0xFF);
  const float G = float((p >> 8) & 0xFF);
  const float B = float((p >> 16) & 0xFF);
  float best = squaredRgbDistance(R - t.r[0], G - t.g[0], B - t.b[0]);
  int index = 0;
  for (int i = 1; i < t.count; ++i) {
    const float d = squaredRgbDistance(R - t.r[size_t(i)], G - t.g[size_t(i)], B - t.b[size_t(i)]);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

// Pixels are handled as packed little-endian words (red in the low byte),
// moved with memcpy.
inline void mapPixel(const MapTables& t, uint8_t* px) {
  uint32_t p;
  std::memcpy(&p, px, 4);
  p = (p & 0xFF000000u) | t.out[size_t(nearestIndex(t, p))];
  std::memcpy(px, &p, 4);
}

void mapRowPortable(const MapTables& t, uint8_t* row, int pixels) {
  for (int x = 0; x < pixels; ++x) mapPixel(t, row + 4 * x);
}

// Eight pixels per step, one channel per vector; each lane performs the
// operations of nearestIndex in the same order (the fused steps are the FMA
// instruction, which rounds as std::fmaf does), and the strict comparison
// keeps the lowest index on ties.
QB_AVX2_FMA void mapRowAvx2(const MapTables& t, uint8_t* row, int pixels) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
  int x = 0;
  for (; x + 8 <= pixels; x += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(row + 4 * x);
    const __m256i v = _mm256_loadu_si256(p);
    const __m256 R = _mm256_cvtepi32_ps(_mm256_and_si256(v, byteMask));
    const __m256 G = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask));
    const __m256 B = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byteMask));
    __m256 dr = _mm256_sub_ps(R, _mm256_set1_ps(t.r[0]));
    __m256 dg = _mm256_sub_ps(G, _mm256_set1_ps(t.g[0]));
    __m256 db = _mm256_sub_ps(B, _mm256_set1_ps(t.b[0]));
    __m256 best = _mm256_fmadd_ps(db, db, _mm256_fmadd_ps(dg, dg, _mm256_mul_ps(dr, dr)));
    __m256i index = _mm256_setzero_si256();
    for (int i = 1; i < t.count; ++i) {
      dr = _mm256_sub_ps(R, _mm256_set1_ps(t.r[size_t(i)]));
      dg = _mm256_sub_ps(G, _mm256_set1_ps(t.g[size_t(i)]));
      db = _mm256_sub_ps(B, _mm256_set1_ps(t.b[size_t(i)]));
      const __m256 d = _mm256_fmadd_ps(db, db, _mm256_fmadd_ps(dg, dg, _mm256_mul_ps(dr, dr)));
      const __m256 nearer = _mm256_cmp_ps(d, best, _CMP_LT_OQ);
      best = _mm256_blendv_ps(best, d, nearer);
      index = _mm256_blendv_epi8(index, _mm256_set1_epi32(i), _mm256_castps_si256(nearer));
    }
    const __m256i colour = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.out.data()), index, 4);
    _mm256_storeu_si256(p, _mm256_or_si256(colour, _mm256_and_si256(v, alphaMask)));
  }
  for (; x < pixels; ++x) mapPixel(t, row + 4 * x);
}

}  // namespace

void mapToNearestColors(IntImage& image, const GrowArray<LxRGBColor>& palette,
                        const GrowArray<LxRGBColor>& output) {
  if (!isRgba8Image(image) || palette.count < 1 || output.count < palette.count) return;
  const int width = image.width;
  uint8_t* const base = image.data;
  const size_t stride = size_t(width) * 4;
  if (palette.count == 1) {
    const uint32_t colour = packRgb(output[0]);
    const uint8_t c[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    parallelForRows(image.height, [&](int y) {
      uint8_t* p = base + size_t(y) * stride;
      for (int x = 0; x < width; ++x, p += 4) {
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
      }
    });
    return;
  }
  const MapTables t(palette, output);
  const bool avx2 = bestKernelLevel() == KernelLevel::Avx2Fma;
  parallelForRows(image.height, [&](int y) {
    uint8_t* row = base + size_t(y) * stride;
    if (avx2) {
      mapRowAvx2(t, row, width);
    } else {
      mapRowPortable(t, row, width);
    }
  });
}

}  // namespace qb
