#include "document/render/LeafPixelKernels.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

#include "std_core/AlphaScale.h"

void scaleAlphas(uint8_t* pixels, int n, float opacity) {
  for (int x = 0; x < n; ++x) pixels[4 * x + 3] = qb::scaledAlpha(pixels[4 * x + 3], opacity);
}

void finishLeafPixel(uint8_t* p, bool scaleAlpha, float opacity, const uint8_t* maskPixel) {
  if (p[3] == 0) return;
  if (scaleAlpha) {
    p[3] = qb::scaledAlpha(p[3], opacity);
    if (p[3] == 0) return;
  }
  if (p[3] != 255) {
    // "Standard" onto (0, 0, 0, 0); an opaque pixel is copied as it is.
    uint8_t cleared[4] = {0, 0, 0, 0};
    qb::standardOverPixel<qb::StandardRGBA8Traits>(cleared, p);
    std::memcpy(p, cleared, 4);
  }
  if (maskPixel && maskPixel[3] == 0) p[3] = 0;
}

namespace {

void finishLeafRowPortable(uint8_t* pixels, int n, bool scaleAlpha, float opacity,
                           const uint8_t* maskRow) {
  for (int i = 0; i < n; ++i) {
    finishLeafPixel(pixels + 4 * i, scaleAlpha, opacity, maskRow ? maskRow + 4 * i : nullptr);
  }
}

// Whether each of the m pixels is opaque or (0, 0, 0, 0).
inline bool allOpaqueOrClear(const uint8_t* pixels, int m) {
  uint32_t bad = 0;
  for (int k = 0; k < m; ++k) {
    uint32_t px;
    std::memcpy(&px, pixels + 4 * k, 4);
    bad |= ((px >> 24) != 255 && px != 0) ? 1u : 0u;
  }
  return bad == 0;
}

void standardOntoClearedPortable(uint8_t* pixels, int n) {
  constexpr int kChunk = 16;  // pixels tested at a time (a loop that vectorizes)
  for (int i = 0; i < n; i += kChunk) {
    const int m = n - i < kChunk ? n - i : kChunk;
    if (allOpaqueOrClear(pixels + 4 * i, m)) continue;
    for (int k = i; k < i + m; ++k) {
      uint8_t* p = pixels + 4 * k;
      if (p[3] == 255) continue;
      uint8_t cleared[4] = {0, 0, 0, 0};
      qb::standardOverPixel<qb::StandardRGBA8Traits>(cleared, p);
      std::memcpy(p, cleared, 4);
    }
  }
}

// Eight pixels at a time, each lane through the float operations of the
// pixel function in the same order (see the header for the composite onto a
// cleared pixel). The scaled alpha is qb::scaledAlpha's: max(v, 0) gives 0
// for a NaN product as the comparisons there do.
// With clearTransparent, a pixel of alpha 0 (after the opacity) becomes
// (0, 0, 0, 0) entirely (opacityOntoClearedRow; no mask then).
//
// Whether a step of eight holds a partly transparent pixel follows no
// pattern the branch predictor could learn (a sprite with a few soft pixels
// has one in every third step or so), so a row goes in two passes over
// blocks of kBlockSteps steps: the first finishes every step that holds none
// (opacity, mask and clearing only) and lists the others without a branch;
// the second runs the float composite over the listed steps alone, from the
// pixels the first left them with (opacity applied, mask not yet).
struct FinishConstants {
  __m256 factor, zeroF, fullF, inv255, one;
  __m256i zero, full, byte, colours, alpha;
  QB_AVX2_FMA explicit FinishConstants(float opacity)
      : factor(_mm256_set1_ps(opacity)),
        zeroF(_mm256_setzero_ps()),
        fullF(_mm256_set1_ps(qb::StandardRGBA8Traits::kFullF)),
        inv255(_mm256_set1_ps(qb::StandardRGBA8Traits::kInv)),
        one(_mm256_set1_ps(1.0f)),
        zero(_mm256_setzero_si256()),
        full(_mm256_set1_epi32(255)),
        byte(_mm256_set1_epi32(0xff)),
        colours(_mm256_set1_epi32(0x00ffffff)),
        alpha(_mm256_set1_epi32(static_cast<int>(0xff000000u))) {}
};

// The lanes whose alpha a is neither 0 nor 255.
QB_AVX2_FMA inline __m256i partlyTransparent(const FinishConstants& k, __m256i a) {
  return _mm256_andnot_si256(
      _mm256_or_si256(_mm256_cmpeq_epi32(a, k.zero), _mm256_cmpeq_epi32(a, k.full)),
      _mm256_set1_epi32(-1));
}

// The mask and the clearing of transparent pixels (by the alpha a the step
// had before its composite).
template <bool clearTransparent>
QB_AVX2_FMA inline __m256i maskAndClear(const FinishConstants& k, __m256i px, __m256i a,
                                        const uint8_t* maskAt) {
  if (maskAt) {
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(maskAt));
    const __m256i hidden = _mm256_cmpeq_epi32(_mm256_srli_epi32(m, 24), k.zero);
    px = _mm256_and_si256(px, _mm256_or_si256(k.colours, _mm256_andnot_si256(hidden, k.alpha)));
  }
  if (clearTransparent) px = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, k.zero), px);
  return px;
}

#define QB_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2,fma")))

// Two steps of eight pixels as one vector of sixteen.
QB_AVX512 inline __m512i loadPair(const uint8_t* lo, const uint8_t* hi) {
  return _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo))),
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi)), 1);
}

// The second pass over two listed steps at a time in one AVX-512 vector
// (sixteen lanes of the same operations): listed[0 .. count - 1] are the
// steps, count even; maskRow null when unmasked.
template <bool clearTransparent>
QB_AVX512 void finishPairsAvx512(
    uint8_t* pixels, const int* listed, int count, const uint8_t* maskRow) {
  const __m512 inv255 = _mm512_set1_ps(qb::StandardRGBA8Traits::kInv);
  const __m512 fullF = _mm512_set1_ps(qb::StandardRGBA8Traits::kFullF);
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512i zero = _mm512_setzero_si512(), full = _mm512_set1_epi32(255);
  const __m512i byte = _mm512_set1_epi32(0xff), colours = _mm512_set1_epi32(0x00ffffff);
  for (int l = 0; l + 1 < count; l += 2) {
    uint8_t* p0 = pixels + 4 * listed[l];
    uint8_t* p1 = pixels + 4 * listed[l + 1];
    __m512i px = loadPair(p0, p1);
    const __m512i a = _mm512_srli_epi32(px, 24);
    const __mmask16 partial =
        _mm512_cmpneq_epi32_mask(a, zero) & _mm512_cmpneq_epi32_mask(a, full);
    const __m512 fa = _mm512_mul_ps(_mm512_cvtepi32_ps(a), inv255);
    const __m512 inv = _mm512_div_ps(one, fa);
    __m512i out =
        _mm512_slli_epi32(_mm512_and_si512(_mm512_cvttps_epi32(_mm512_mul_ps(fa, fullF)), byte), 24);
    for (int c = 0; c < 3; ++c) {
      const __m512 sc =
          _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(px, 8 * c), byte));
      const __m512i v = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_mul_ps(fa, sc), inv));
      out = _mm512_or_si512(out, _mm512_slli_epi32(_mm512_and_si512(v, byte), 8 * c));
    }
    px = _mm512_mask_blend_epi32(partial, px, out);
    if (maskRow) {
      const __m512i m = loadPair(maskRow + 4 * listed[l], maskRow + 4 * listed[l + 1]);
      const __mmask16 hidden = _mm512_cmpeq_epi32_mask(_mm512_srli_epi32(m, 24), zero);
      px = _mm512_mask_and_epi32(px, hidden, px, colours);
    }
    if (clearTransparent) px = _mm512_maskz_mov_epi32(_mm512_cmpneq_epi32_mask(a, zero), px);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p0), _mm512_castsi512_si256(px));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p1), _mm512_extracti64x4_epi64(px, 1));
  }
}

// The second pass: the float composite of the listed steps (their pixels as
// the first pass left them), then the mask and the clearing.
template <bool clearTransparent>
QB_AVX2_FMA void finishListedAvx2(const FinishConstants& k, uint8_t* pixels, const int* listed,
                                  int count, const uint8_t* maskRow, bool wide) {
  int l = 0;
  if (wide && count >= 2) {
    l = count - count % 2;
    finishPairsAvx512<clearTransparent>(pixels, listed, l, maskRow);
  }
  for (; l < count; ++l) {
    const int at = listed[l];
    __m256i* p = reinterpret_cast<__m256i*>(pixels + 4 * at);
    __m256i px = _mm256_loadu_si256(p);
    const __m256i a = _mm256_srli_epi32(px, 24);
    const __m256i partial = partlyTransparent(k, a);
    const __m256 fa = _mm256_mul_ps(_mm256_cvtepi32_ps(a), k.inv255);
    const __m256 inv = _mm256_div_ps(k.one, fa);
    __m256i out = _mm256_slli_epi32(
        _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(fa, k.fullF)), k.byte), 24);
    for (int c = 0; c < 3; ++c) {
      const __m256 s =
          _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 8 * c), k.byte));
      const __m256i v = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(fa, s), inv));
      out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(v, k.byte), 8 * c));
    }
    px = _mm256_blendv_epi8(px, out, partial);
    _mm256_storeu_si256(
        p, maskAndClear<clearTransparent>(k, px, a, maskRow ? maskRow + 4 * at : nullptr));
  }
}

template <bool clearTransparent>
QB_AVX2_FMA void finishRowAvx2(uint8_t* pixels, int n, bool scaleAlpha, float opacity,
                               const uint8_t* maskRow, bool wide) {
  constexpr int kBlockSteps = 128;
  const FinishConstants k(opacity);
  int listed[kBlockSteps];
  int i = 0;
  while (i + 8 <= n) {
    const int blockEnd = std::min(n - n % 8, i + 8 * kBlockSteps);
    int count = 0;
    if (!clearTransparent && !scaleAlpha && !maskRow) {
      // Nothing changes outside the listed steps: they are only found.
      // (a + 1) mod 256 is 0 or 1 for a of 255 or 0 and greater otherwise.
      const __m256i alphaOne = _mm256_set1_epi32(0x01000000);
      const __m256i oneI = _mm256_set1_epi32(1);
      for (; i < blockEnd; i += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 4 * i));
        const __m256i partial =
            _mm256_cmpgt_epi32(_mm256_srli_epi32(_mm256_add_epi32(px, alphaOne), 24), oneI);
        listed[count] = i;
        count += _mm256_testz_si256(partial, partial) ? 0 : 1;
      }
    }
    for (; i < blockEnd; i += 8) {
      __m256i* at = reinterpret_cast<__m256i*>(pixels + 4 * i);
      __m256i px = _mm256_loadu_si256(at);
      __m256i a = _mm256_srli_epi32(px, 24);
      if (scaleAlpha) {
        const __m256 v = _mm256_mul_ps(k.factor, _mm256_cvtepi32_ps(a));
        a = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, k.zeroF), k.fullF));
        px = _mm256_or_si256(_mm256_and_si256(px, k.colours), _mm256_slli_epi32(a, 24));
      }
      const __m256i partial = partlyTransparent(k, a);
      const int any = _mm256_testz_si256(partial, partial) ? 0 : 1;
      // A listed step keeps its pixels for the second pass; the others are
      // finished here.
      const __m256i done =
          maskAndClear<clearTransparent>(k, px, a, maskRow ? maskRow + 4 * i : nullptr);
      _mm256_storeu_si256(at, _mm256_blendv_epi8(done, px, _mm256_set1_epi32(-any)));
      listed[count] = i;
      count += any;
    }
    finishListedAvx2<clearTransparent>(k, pixels, listed, count, maskRow, wide);
  }
  if (clearTransparent) {
    if (scaleAlpha) scaleAlphas(pixels + 4 * i, n - i, opacity);
    standardOntoClearedPortable(pixels + 4 * i, n - i);
  } else {
    finishLeafRowPortable(pixels + 4 * i, n - i, scaleAlpha, opacity,
                          maskRow ? maskRow + 4 * i : nullptr);
  }
}

void copyVisiblePortable(uint8_t* dst, const uint8_t* src, int n) {
  for (int i = 0; i < n; ++i, src += 4, dst += 4) {
    if (src[3] != 0) std::memcpy(dst, src, 4);
  }
}

// Eight pixels at a time: a lane whose source alpha is 0 keeps the
// destination.
QB_AVX2_FMA void copyVisibleAvx2(uint8_t* dst, const uint8_t* src, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    __m256i* at = reinterpret_cast<__m256i*>(dst + 4 * i);
    const __m256i hidden = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(s, _mm256_loadu_si256(at), hidden));
  }
  copyVisiblePortable(dst + 4 * i, src + 4 * i, n - i);
}

}  // namespace

void copyVisiblePixels(qb::KernelLevel level, uint8_t* dst, const uint8_t* src, int n) {
  if (level != qb::KernelLevel::Portable) {
    copyVisibleAvx2(dst, src, n);
  } else {
    copyVisiblePortable(dst, src, n);
  }
}

void finishLeafRow(qb::KernelLevel level, uint8_t* pixels, int n, bool scaleAlpha, float opacity,
                   const uint8_t* maskRow) {
  if (level != qb::KernelLevel::Portable) {
    finishRowAvx2<false>(pixels, n, scaleAlpha, opacity, maskRow, level == qb::KernelLevel::Avx512);
  } else {
    finishLeafRowPortable(pixels, n, scaleAlpha, opacity, maskRow);
  }
}

void finishLeafSteps(qb::KernelLevel level, uint8_t* pixels, const int* listed, int count) {
  if (level != qb::KernelLevel::Portable) {
    finishListedAvx2<false>(FinishConstants(1.0f), pixels, listed, count, nullptr,
                            level == qb::KernelLevel::Avx512);
    return;
  }
  for (int l = 0; l < count; ++l) finishLeafRowPortable(pixels + 4 * listed[l], 8, false, 1.0f, nullptr);
}

void standardOntoClearedRow(qb::KernelLevel level, uint8_t* pixels, int n) {
  opacityOntoClearedRow(level, pixels, n, 1.0f);
}

void opacityOntoClearedRow(qb::KernelLevel level, uint8_t* pixels, int n, float opacity) {
  const bool scaleAlpha = opacity < 1.0f;
  if (level != qb::KernelLevel::Portable) {
    finishRowAvx2<true>(pixels, n, scaleAlpha, opacity, nullptr, level == qb::KernelLevel::Avx512);
    return;
  }
  if (scaleAlpha) scaleAlphas(pixels, n, opacity);
  standardOntoClearedPortable(pixels, n);
}

void finishOntoClearedRow(qb::KernelLevel level, int mode, qb::BlendRowRGBA8 blend, float opacity,
                          const uint8_t* src, uint8_t* dst, uint8_t* scratch, int n) {
  // "Standard" works in place in dst; any other mode blends from scratch
  // onto dst cleared.
  if (mode == 0) {
    std::memcpy(dst, src, static_cast<size_t>(n) * 4);
    opacityOntoClearedRow(level, dst, n, opacity);
    return;
  }
  std::memcpy(scratch, src, static_cast<size_t>(n) * 4);
  if (opacity < 1.0f) scaleAlphas(scratch, n, opacity);
  std::memset(dst, 0, static_cast<size_t>(n) * 4);
  blend(dst, scratch, n);
}
