// The AVX-512 clone of the blend-mode row kernels: eight pixels per step, one
// channel per vector of eight doubles. The whole file is compiled for AVX-512
// (F, BW, DQ, VL), AVX2 and FMA (see std_core/BlendRowKernels.h); its kernels
// are only called after a run-time CPU check.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "std_core/CompositeKernels.h"

// The rest of the file, the headers below included, is compiled for the
// instruction set (clang takes the target as an attribute of every function).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2,fma"))), apply_to = function)
#else
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,avx2,fma")
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

#include "std_core/BlendRowKernels.h"

namespace qb {
namespace rows {

namespace {

// The conversions: int32 and float lanes widen with one instruction each, a
// truncation is a rounding toward zero in the value's own precision (the
// values truncated in the formulas lie where that equals the trip through
// int32), and samples are picked into the low bits of 64-bit lanes and
// converted there (exact below 2^53).
struct Avx512Widen {
  using D = F64x8;
  static constexpr int kPixels = 8;
  static constexpr int kStepsPerRound = 3;
  // Written as the masked instructions with every lane enabled: GCC splits the
  // plain conversions of these vector types in two halves, and the plain
  // intrinsics leave an undefined pass-through that GCC 12 warns about.
  static F64x8 fromInt(I32x8 v) { return (F64x8)_mm512_maskz_cvtepi32_pd(0xFF, (__m256i)v); }
  static F64x8 fromFloat(F32x8 v) { return (F64x8)_mm512_maskz_cvtps_pd(0xFF, (__m256)v); }
  static F64x8 truncated(F64x8 v) {
    return (F64x8)_mm512_maskz_roundscale_pd(0xFF, (__m512d)v,
                                             _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  static F32x8 truncatedFloat(F32x8 v) {
    return (F32x8)_mm256_round_ps((__m256)v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  // Samples k = 0..3 of the eight 8-bit pixels at p: each pixel is widened into
  // the low half of a 64-bit lane, then a shuffle keeps its byte k.
  static void samples(const uint8_t* p, F64x8 out[4]) {
    const __m512i px = _mm512_maskz_cvtepu32_epi64(0xFF, _mm256_loadu_si256((const __m256i*)p));
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) out[k] = pick(px, k, 1);
  }
  // Samples k = 0..3 of the eight 16-bit pixels at p, one pixel per 64-bit lane.
  static void samples(const uint16_t* p, F64x8 out[4]) {
    const __m512i px = _mm512_loadu_si512(p);
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) out[k] = pick(px, 2 * k, 2);
  }
  static void store(uint8_t* p, const F64x8 out[4]) { storeLanes(p, out); }
  // As storeLanes, without widening: the two 16-bit samples of each half pixel
  // are joined in 32 bits, and the halves interleaved with one permute.
  static void store(uint16_t* p, const F64x8 out[4]) {
    const U32x8 rg = ((U32x8)truncToInt(out[0]) & 0xFFFFu) | (U32x8)truncToInt(out[1]) << 16;
    const U32x8 ba = ((U32x8)truncToInt(out[2]) & 0xFFFFu) | (U32x8)truncToInt(out[3]) << 16;
    const __m512i interleave =
        _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    _mm512_storeu_si512(p, _mm512_permutex2var_epi32(_mm512_castsi256_si512((__m256i)rg),
                                                     interleave,
                                                     _mm512_castsi256_si512((__m256i)ba)));
  }
  // The `bytes` bytes from byte `first` of each 64-bit lane, moved to its
  // bottom and zero-extended, as doubles. Shuffles pick within 128-bit blocks
  // of two lanes; an index of 0xFF gives 0.
  static F64x8 pick(__m512i px, int first, int bytes) {
    uint64_t even = ~uint64_t{0}, odd = ~uint64_t{0};
    for (int j = 0; j < bytes; ++j) {
      even = (even & ~(uint64_t{0xFF} << 8 * j)) | uint64_t(first + j) << 8 * j;
      odd = (odd & ~(uint64_t{0xFF} << 8 * j)) | uint64_t(first + 8 + j) << 8 * j;
    }
    const U64x8 index{even, odd, even, odd, even, odd, even, odd};
    return (F64x8)_mm512_cvtepi64_pd(_mm512_shuffle_epi8(px, (__m512i)index));
  }
};

}  // namespace

using Rows = VectorRows<Avx512Widen>;

BlendRowRGBA8 avx512BlendRowRGBA8(int mode) { return rowOfMode<Rows::Kernel, uint8_t>(mode); }

BlendRowRGBA16 avx512BlendRowRGBA16(int mode) { return rowOfMode<Rows::Kernel, uint16_t>(mode); }

}  // namespace rows
}  // namespace qb

#if defined(__clang__)
#pragma clang attribute pop
#endif
