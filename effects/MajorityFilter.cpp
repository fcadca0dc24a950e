#include "effects/MajorityFilter.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "effects/PaletteWork.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"

namespace qb {

namespace {

inline uint32_t loadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline bool visible(uint32_t p) { return (p >> 24) != 0; }

// The filtered value of pixel (x, y) of `src` (width w, height h): the plain
// procedure, a table of at most nine colours with their counts in the order of
// first visit.
uint32_t majorityPixel(const uint8_t* src, int w, int h, int x, int y, float threshold) {
  const size_t stride = size_t(w) * 4;
  const uint32_t centre = loadPixel(src + size_t(y) * stride + size_t(x) * 4);
  if (!visible(centre)) return centre;
  uint32_t colours[9];
  int counts[9];
  int distinct = 0;
  for (int yy = y - 1; yy <= y + 1; ++yy) {
    if (yy < 0 || yy >= h) continue;
    const uint8_t* row = src + size_t(yy) * stride;
    for (int xx = x - 1; xx <= x + 1; ++xx) {
      if (xx < 0 || xx >= w) continue;
      const uint32_t c = loadPixel(row + size_t(xx) * 4);
      if (!visible(c)) continue;
      int k = 0;
      while (k < distinct && colours[k] != c) ++k;
      if (k == distinct) {
        colours[distinct] = c;
        counts[distinct++] = 0;
      }
      ++counts[k];
    }
  }
  int best = 0;
  for (int k = 1; k < distinct; ++k)
    if (counts[k] > counts[best]) best = k;
  return float(counts[best]) >= threshold ? colours[best] : centre;
}

void filterSpan(const uint8_t* src, uint8_t* dst, int w, int h, int y, int x0, int x1,
                float threshold) {
  uint8_t* out = dst + size_t(y) * size_t(w) * 4;
  for (int x = x0; x < x1; ++x) {
    const uint32_t v = majorityPixel(src, w, h, x, y, threshold);
    std::memcpy(out + size_t(x) * 4, &v, 4);
  }
}

// Interior pixels (all nine positions inside the image), eight at a time. The
// nine neighbours of eight adjacent pixels are nine unaligned loads; a
// transparent neighbour is replaced by its position number, a value with alpha
// 0 that equals neither a visible colour nor another position. Each position's
// count is the number of positions holding the same value; the first position
// with the highest count holds the colour the plain procedure picks (the first
// visit of the first colour with that count). A replaced neighbour counts 1,
// below every threshold (at least 3), so it never changes a pixel.
QB_AVX2_FMA void filterInteriorAvx2(const uint8_t* src, uint8_t* dst, int w, int h, int y,
                                    int x0, int x1, float threshold) {
  const size_t stride = size_t(w) * 4;
  const uint8_t* rows[3] = {src + size_t(y - 1) * stride, src + size_t(y) * stride,
                            src + size_t(y + 1) * stride};
  uint8_t* out = dst + size_t(y) * stride;
  const __m256i zero = _mm256_setzero_si256();
  const __m256 thresholdV = _mm256_set1_ps(threshold);
  int x = x0;
  for (; x + 8 <= x1; x += 8) {
    __m256i n[9];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        n[r * 3 + c] = _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(rows[r] + size_t(x + c - 1) * 4));
    const __m256i centre = n[4];
    for (int i = 0; i < 9; ++i) {
      const __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(n[i], 24), zero);
      n[i] = _mm256_blendv_epi8(n[i], _mm256_set1_epi32(i), transparent);
    }
    __m256i counts[9];
    for (int i = 0; i < 9; ++i) counts[i] = _mm256_set1_epi32(1);
    for (int i = 0; i < 9; ++i) {
      for (int j = i + 1; j < 9; ++j) {
        const __m256i eq = _mm256_cmpeq_epi32(n[i], n[j]);  // -1 where equal
        counts[i] = _mm256_sub_epi32(counts[i], eq);
        counts[j] = _mm256_sub_epi32(counts[j], eq);
      }
    }
    __m256i most = counts[0];
    for (int i = 1; i < 9; ++i) most = _mm256_max_epi32(most, counts[i]);
    __m256i winner = n[8];
    for (int i = 7; i >= 0; --i)
      winner = _mm256_blendv_epi8(winner, n[i], _mm256_cmpeq_epi32(counts[i], most));
    const __m256i enough = _mm256_castps_si256(
        _mm256_cmp_ps(_mm256_cvtepi32_ps(most), thresholdV, _CMP_GE_OQ));
    const __m256i centreVisible =
        _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(centre, 24), zero),
                         _mm256_set1_epi32(-1));
    const __m256i replace = _mm256_and_si256(enough, centreVisible);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 4),
                        _mm256_blendv_epi8(centre, winner, replace));
  }
  for (; x < x1; ++x) {
    const uint32_t v = majorityPixel(src, w, h, x, y, threshold);
    std::memcpy(out + size_t(x) * 4, &v, 4);
  }
}

}  // namespace

void smoothImageByMajority(IntImage* image, float strength) {
  if (!image || !isRgba8Image(*image)) return;
  // Stored values are not limited; beyond 2 every pass already has the lowest
  // threshold, and a huge float would never drop by 1.
  float s = strength > 0.0f ? std::min(strength, 2.0f) : 0.0f;
  if (!(s > 0.0f)) return;
  const int w = image->width;
  const int h = image->height;
  const bool avx2 = bestKernelLevel() == KernelLevel::Avx2Fma;
  IntImage work(w, h, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  if (!work.data) return;
  while (s > 0.0f) {
    const float threshold = s > 1.0f ? 3.0f : 8.0f - 5.0f * s;
    const uint8_t* src = image->data;
    uint8_t* dst = work.data;
    parallelForRows(h, [&](int y) {
      if (!avx2 || y == 0 || y == h - 1 || w < 3) {
        filterSpan(src, dst, w, h, y, 0, w, threshold);
        return;
      }
      filterSpan(src, dst, w, h, y, 0, 1, threshold);
      filterInteriorAvx2(src, dst, w, h, y, 1, w - 1, threshold);
      filterSpan(src, dst, w, h, y, w - 1, w, threshold);
    });
    // The working copy becomes the image; the old buffer is the next copy.
    std::swap(image->data, work.data);
    s -= 1.0f;
  }
}

}  // namespace qb
