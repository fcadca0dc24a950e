// The AVX2 clone of the blend-mode row kernels: four pixels per step. The
// whole file is compiled for AVX2 and FMA (see std_core/BlendRowKernels.h);
// its kernels are only called after a run-time CPU check.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "std_core/CompositeKernels.h"

// The rest of the file, the headers below included, is compiled for the
// instruction set (clang takes the target as an attribute of every function).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC target("avx2,fma")
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

#include "std_core/BlendRowKernels.h"

namespace qb {
namespace rows {

namespace {

// The conversions of the AVX2 clone. Those of the generic policy take two
// instructions for four lanes there, and conversions have few execution ports:
// they would limit the heavier modes. These give the same values:
//  - int32 and float lanes widen with one instruction each;
//  - a truncation is a rounding toward zero in the value's own precision. The
//    values truncated in the formulas (stored Multiply and Screen results, the
//    new colour of Hue, in 0..M, and the hue sextant, in 0..7 wherever it is
//    used) lie where that equals the trip through int32;
//  - samples become doubles without a conversion: a byte or 16-bit sample
//    placed in the low bits of 2^52 (exponent 0x433), and 2^52 taken away.
struct Avx2Widen {
  using D = F64x4;
  static constexpr int kPixels = 4;
  static constexpr int kStepsPerRound = 2;
  static F64x4 fromInt(I32x4 v) { return (F64x4)_mm256_cvtepi32_pd((__m128i)v); }
  static F64x4 fromFloat(F32x4 v) { return (F64x4)_mm256_cvtps_pd((__m128)v); }
  static F64x4 truncated(F64x4 v) {
    return (F64x4)_mm256_round_pd((__m256d)v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  static F32x4 truncatedFloat(F32x4 v) {
    return (F32x4)_mm_round_ps((__m128)v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  // Samples k = 0..3 of the four 8-bit pixels at p.
  static void samples(const uint8_t* p, F64x4 out[4]) {
    const __m256i px = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)p));
    const char z = -1;  // a shuffle index that gives 0
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const char b = static_cast<char>(k);
      const __m256i pick = _mm256_setr_epi8(b, z, z, z, z, z, z, z, b + 4, z, z, z, z, z, z, z,
                                            b + 8, z, z, z, z, z, z, z, b + 12, z, z, z, z, z,
                                            z, z);
      out[k] = exact(_mm256_shuffle_epi8(px, pick));
    }
  }
  // Samples k = 0..3 of the four 16-bit pixels at p; each half of the vector
  // holds two pixels.
  static void samples(const uint16_t* p, F64x4 out[4]) {
    const __m256i px = _mm256_loadu_si256((const __m256i*)p);
    const char z = -1;
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const char b = static_cast<char>(2 * k);
      const __m256i pick =
          _mm256_setr_epi8(b, b + 1, z, z, z, z, z, z, b + 8, b + 9, z, z, z, z, z, z, b, b + 1,
                           z, z, z, z, z, z, b + 8, b + 9, z, z, z, z, z, z);
      out[k] = exact(_mm256_shuffle_epi8(px, pick));
    }
  }
  template <typename Sample>
  static void store(Sample* p, const F64x4 out[4]) {
    storeLanes(p, out);
  }
  // Unsigned integers below 2^32, one in the low bits of each 64-bit lane,
  // as doubles.
  static F64x4 exact(__m256i v) {
    const __m256i twoTo52 = _mm256_set1_epi64x(0x4330000000000000);
    return (F64x4)_mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, twoTo52)),
                                _mm256_set1_pd(4503599627370496.0));
  }
};

}  // namespace

using Rows = VectorRows<Avx2Widen>;

BlendRowRGBA8 avx2BlendRowRGBA8(int mode) { return rowOfMode<Rows::Kernel, uint8_t>(mode); }

BlendRowRGBA16 avx2BlendRowRGBA16(int mode) { return rowOfMode<Rows::Kernel, uint16_t>(mode); }

}  // namespace rows
}  // namespace qb

#if defined(__clang__)
#pragma clang attribute pop
#endif
