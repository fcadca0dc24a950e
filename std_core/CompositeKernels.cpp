#include "std_core/CompositeKernels.h"

#include <immintrin.h>

#include <cstring>

#include "std_core/BlendRowKernels.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace qb {

namespace {

template <typename Traits>
void standardRowPortable(typename Traits::Sample* dst, const typename Traits::Sample* src,
                         int pixels) {
  for (int i = 0; i < pixels; ++i) standardOverPixel<Traits>(dst + 4 * i, src + 4 * i);
}

// ---- AVX2 + FMA ------------------------------------------------------------
// These functions are compiled for AVX2 and FMA whatever the build flags say and
// are only called after a run-time CPU check. Each performs the operations of
// standardOverPixel in the same order on several pixels at once; the pixels at
// a row's end go through standardOverPixel itself (inlined here, so its fmaf is
// the FMA instruction too, which rounds exactly as the library call).

// 8-bit: eight pixels per step, one channel per vector (structure of arrays).
QB_AVX2_FMA void standardRowRGBA8Avx2(uint8_t* dst, const uint8_t* src, int pixels) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i zero = _mm256_setzero_si256();
  const __m256 inv255 = _mm256_set1_ps(StandardRGBA8Traits::kInv);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 full = _mm256_set1_ps(StandardRGBA8Traits::kFullF);
  int i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    const __m256i sAi = _mm256_srli_epi32(s, 24);
    const __m256i transparent = _mm256_cmpeq_epi32(sAi, zero);
    const __m256i opaque = _mm256_cmpeq_epi32(sAi, byteMask);
    const int transparentBits = _mm256_movemask_ps(_mm256_castsi256_ps(transparent));
    if (transparentBits == 0xFF) continue;
    const int opaqueBits = _mm256_movemask_ps(_mm256_castsi256_ps(opaque));
    __m256i* dp = reinterpret_cast<__m256i*>(dst + 4 * i);
    if (opaqueBits == 0xFF) {
      _mm256_storeu_si256(dp, s);
      continue;
    }
    const __m256i d = _mm256_loadu_si256(dp);

    const __m256 sR = _mm256_cvtepi32_ps(_mm256_and_si256(s, byteMask));
    const __m256 sG = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(s, 8), byteMask));
    const __m256 sB = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(s, 16), byteMask));
    const __m256 sA = _mm256_cvtepi32_ps(sAi);
    const __m256 dR = _mm256_cvtepi32_ps(_mm256_and_si256(d, byteMask));
    const __m256 dG = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(d, 8), byteMask));
    const __m256 dB = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(d, 16), byteMask));
    const __m256 dA = _mm256_cvtepi32_ps(_mm256_srli_epi32(d, 24));

    const __m256 fa = _mm256_mul_ps(sA, inv255);
    const __m256 da = _mm256_mul_ps(dA, inv255);
    const __m256 k = _mm256_sub_ps(da, _mm256_mul_ps(fa, da));
    const __m256 outA = _mm256_add_ps(_mm256_mul_ps(da, _mm256_sub_ps(one, fa)), fa);
    const __m256 inv = _mm256_div_ps(one, outA);

    const __m256i r =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_fmadd_ps(k, dR, _mm256_mul_ps(fa, sR)), inv));
    const __m256i g =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_fmadd_ps(k, dG, _mm256_mul_ps(fa, sG)), inv));
    const __m256i b =
        _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_fmadd_ps(k, dB, _mm256_mul_ps(fa, sB)), inv));
    const __m256i a = _mm256_cvttps_epi32(_mm256_mul_ps(outA, full));

    // Every result of a blended lane lies in 0..255; lanes with a transparent
    // or opaque source may hold anything and are replaced below.
    __m256i out = _mm256_or_si256(
        _mm256_or_si256(r, _mm256_slli_epi32(g, 8)),
        _mm256_or_si256(_mm256_slli_epi32(b, 16), _mm256_slli_epi32(a, 24)));
    out = _mm256_blendv_epi8(out, s, opaque);
    out = _mm256_blendv_epi8(out, d, transparent);
    _mm256_storeu_si256(dp, out);
  }
  for (; i < pixels; ++i) standardOverPixel<StandardRGBA8Traits>(dst + 4 * i, src + 4 * i);
}

// 16-bit: two pixels per vector, samples in place (array of structures); the
// alpha of each pixel is broadcast over its four lanes.
QB_AVX2_FMA inline __m256 standardOverTwoRGBA16(__m256 s, __m256 d) {
  const __m256 inv65535 = _mm256_set1_ps(StandardRGBA16Traits::kInv);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 full = _mm256_set1_ps(StandardRGBA16Traits::kFullF);
  const __m256 sA = _mm256_shuffle_ps(s, s, 0xFF);
  const __m256 dA = _mm256_shuffle_ps(d, d, 0xFF);
  const __m256 fa = _mm256_mul_ps(sA, inv65535);
  const __m256 da = _mm256_mul_ps(dA, inv65535);
  const __m256 k = _mm256_sub_ps(da, _mm256_mul_ps(fa, da));
  const __m256 outA = _mm256_add_ps(_mm256_mul_ps(da, _mm256_sub_ps(one, fa)), fa);
  const __m256 inv = _mm256_div_ps(one, outA);
  const __m256 colour = _mm256_mul_ps(_mm256_fmadd_ps(k, d, _mm256_mul_ps(fa, s)), inv);
  __m256 out = _mm256_blend_ps(colour, _mm256_mul_ps(outA, full), 0x88);
  out = _mm256_blendv_ps(out, s, _mm256_cmp_ps(sA, full, _CMP_EQ_OQ));
  out = _mm256_blendv_ps(out, d, _mm256_cmp_ps(sA, zero, _CMP_EQ_OQ));
  return out;
}

QB_AVX2_FMA void standardRowRGBA16Avx2(uint16_t* dst, const uint16_t* src, int pixels) {
  int i = 0;
  for (; i + 4 <= pixels; i += 4) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    // Alphas are the top 16 bits of each 64-bit pixel.
    const __m256i sAlpha = _mm256_srli_epi64(s, 48);
    const int transparentBits = _mm256_movemask_pd(
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(sAlpha, _mm256_setzero_si256())));
    if (transparentBits == 0xF) continue;
    __m256i* dp = reinterpret_cast<__m256i*>(dst + 4 * i);
    const int opaqueBits = _mm256_movemask_pd(
        _mm256_castsi256_pd(_mm256_cmpeq_epi64(sAlpha, _mm256_set1_epi64x(0xFFFF))));
    if (opaqueBits == 0xF) {
      _mm256_storeu_si256(dp, s);
      continue;
    }
    const __m256i d = _mm256_loadu_si256(dp);
    const __m256i lo = _mm256_cvttps_epi32(standardOverTwoRGBA16(
        _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(s))),
        _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(d)))));
    const __m256i hi = _mm256_cvttps_epi32(standardOverTwoRGBA16(
        _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(s, 1))),
        _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(d, 1)))));
    // packus interleaves the 128-bit lanes: pixels come out as 0, 2, 1, 3.
    _mm256_storeu_si256(dp, _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8));
  }
  for (; i < pixels; ++i) standardOverPixel<StandardRGBA16Traits>(dst + 4 * i, src + 4 * i);
}

// ---- Every blend mode ------------------------------------------------------
// Through the mode's formula in std_core/BlendFormulas.h, the one the blend
// functions run on a single pixel. The vector clones are in
// std_core/BlendRows*.cpp.

// The portable clone runs the formula on one pixel at a time: without AVX the
// compiler would split the four-lane vectors into pieces and make their
// comparisons and choices one lane at a time, with branches.
template <int mode>
struct PortableKernel {
  template <typename Sample>
  static void row(Sample* dst, const Sample* src, int pixels) {
    using namespace qb::lanes;
    using S = typename rows::ScaleOf<Sample>::type;
    for (int i = 0; i < pixels; ++i, src += 4, dst += 4) {
      const blend::BlendInput<double> in{{src[0] * S::inv, src[1] * S::inv, src[2] * S::inv},
                                         src[3] * S::inv,
                                         {double(dst[0]), double(dst[1]), double(dst[2])},
                                         double(dst[3])};
      double out[4];
      blend::blendLanes<mode, S, Widen>(in, out);
      #pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) dst[k] = static_cast<Sample>(truncToInt(out[k]));
    }
  }
};

}  // namespace

bool kernelLevelSupported(KernelLevel level) {
  switch (level) {
    case KernelLevel::Portable:
      return true;
    case KernelLevel::Avx2Fma:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelLevel::Avx512:
      return kernelLevelSupported(KernelLevel::Avx2Fma) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl");
  }
  return false;
}

KernelLevel bestKernelLevel() {
  static const KernelLevel best = kernelLevelSupported(KernelLevel::Avx2Fma)
                                      ? KernelLevel::Avx2Fma
                                      : KernelLevel::Portable;
  return best;
}

KernelLevel bestBlendKernelLevel() {
  static const KernelLevel best = kernelLevelSupported(KernelLevel::Avx512)
                                      ? KernelLevel::Avx512
                                      : bestKernelLevel();
  return best;
}

StandardRowRGBA8 standardRowRGBA8(KernelLevel level) {
  return level != KernelLevel::Portable ? standardRowRGBA8Avx2
                                       : standardRowPortable<StandardRGBA8Traits>;
}

StandardRowRGBA16 standardRowRGBA16(KernelLevel level) {
  return level != KernelLevel::Portable ? standardRowRGBA16Avx2
                                       : standardRowPortable<StandardRGBA16Traits>;
}

BlendRowRGBA8 blendRowRGBA8(KernelLevel level, int blendMode) {
  switch (level) {
    case KernelLevel::Avx512: return rows::avx512BlendRowRGBA8(blendMode);
    case KernelLevel::Avx2Fma: return rows::avx2BlendRowRGBA8(blendMode);
    case KernelLevel::Portable: break;
  }
  return rows::rowOfMode<PortableKernel, uint8_t>(blendMode);
}

BlendRowRGBA16 blendRowRGBA16(KernelLevel level, int blendMode) {
  switch (level) {
    case KernelLevel::Avx512: return rows::avx512BlendRowRGBA16(blendMode);
    case KernelLevel::Avx2Fma: return rows::avx2BlendRowRGBA16(blendMode);
    case KernelLevel::Portable: break;
  }
  return rows::rowOfMode<PortableKernel, uint16_t>(blendMode);
}

BlendRowRGBA8 compositeRowRGBA8(KernelLevel level, int blendMode) {
  return blendMode == 0 ? standardRowRGBA8(level) : blendRowRGBA8(level, blendMode);
}

}  // namespace qb
