#pragma once

// Eight RGBA pixels as three vectors of int32 lanes (red, green, blue; lane i
// is pixel i) for the AVX2 kernels of the colour adjustments, and back. The
// alpha samples ride along untouched. Only for functions compiled with
// QB_AVX2_FMA (std_core/CompositeKernels.h).

#include <immintrin.h>

#include <cstdint>

#include "std_core/CompositeKernels.h"

namespace qb {

struct RgbLanes {
  __m256i r, g, b;
  __m256i keep;  // the alpha bits, in place
};

#define QB_RGBA_LANES QB_AVX2_FMA inline __attribute__((always_inline))

// 8 bits: one pixel per 32-bit lane.
QB_RGBA_LANES RgbLanes loadRgbLanes(const uint8_t* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i byte = _mm256_set1_epi32(0xFF);
  return {_mm256_and_si256(v, byte), _mm256_and_si256(_mm256_srli_epi32(v, 8), byte),
          _mm256_and_si256(_mm256_srli_epi32(v, 16), byte),
          _mm256_andnot_si256(_mm256_set1_epi32(0x00FFFFFF), v)};
}

// r, g and b must hold samples (0..255).
QB_RGBA_LANES void storeRgbLanes(uint8_t* p, const RgbLanes& px) {
  const __m256i v = _mm256_or_si256(
      _mm256_or_si256(px.r, _mm256_slli_epi32(px.g, 8)),
      _mm256_or_si256(_mm256_slli_epi32(px.b, 16), px.keep));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// 16 bits: a pixel is two 32-bit words, red | green << 16 and blue | alpha <<
// 16. The even and the odd words of two loads are gathered and put in pixel
// order (the 64-bit permute 0, 2, 1, 3 undoes the interleaving of the
// shuffle and is its own inverse).
QB_RGBA_LANES RgbLanes loadRgbLanes(const uint16_t* p) {
  const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  const __m256 b =
      _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)));
  const __m256i rg = _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i ba = _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  return {_mm256_and_si256(rg, low), _mm256_srli_epi32(rg, 16), _mm256_and_si256(ba, low),
          _mm256_andnot_si256(low, ba)};
}

// r, g and b must hold samples (0..65535).
QB_RGBA_LANES void storeRgbLanes(uint16_t* p, const RgbLanes& px) {
  const __m256i rg = _mm256_permute4x64_epi64(_mm256_or_si256(px.r, _mm256_slli_epi32(px.g, 16)),
                                              _MM_SHUFFLE(3, 1, 2, 0));
  const __m256i ba =
      _mm256_permute4x64_epi64(_mm256_or_si256(px.b, px.keep), _MM_SHUFFLE(3, 1, 2, 0));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_unpacklo_epi32(rg, ba));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm256_unpackhi_epi32(rg, ba));
}

// The low and the high four lanes of a vector of int32, as doubles (exact).
QB_RGBA_LANES __m256d lowLanesAsDouble(__m256i v) {
  return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v));
}
QB_RGBA_LANES __m256d highLanesAsDouble(__m256i v) {
  return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1));
}

// Eight doubles (as two vectors) clamped to 0..full and truncated toward zero,
// exactly as storeByte and storeSample16 store one value (NaN gives 0: max
// returns its second operand when the first is NaN).
QB_RGBA_LANES __m256i storedSamples(__m256d low, __m256d high, __m256d full) {
  const __m256d zero = _mm256_setzero_pd();
  const __m128i l = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(low, zero), full));
  const __m128i h = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(high, zero), full));
  return _mm256_set_m128i(h, l);
}

// The same for eight floats.
QB_RGBA_LANES __m256i storedSamples(__m256 v, __m256 full) {
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), full));
}

#undef QB_RGBA_LANES

}  // namespace qb
