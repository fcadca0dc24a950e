#include "document/render/LeafPixelKernels.h"

#include <cstring>

#include <immintrin.h>

#include "std_core/AlphaScale.h"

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
// With clearTransparent, a pixel of alpha 0 becomes (0, 0, 0, 0) entirely
// (standardOntoClearedRow; no opacity or mask then).
template <bool clearTransparent>
QB_AVX2_FMA void finishRowAvx2(uint8_t* pixels, int n, bool scaleAlpha, float opacity,
                               const uint8_t* maskRow) {
  const __m256 factor = _mm256_set1_ps(opacity);
  const __m256 zeroF = _mm256_setzero_ps();
  const __m256 fullF = _mm256_set1_ps(qb::StandardRGBA8Traits::kFullF);
  const __m256 inv255 = _mm256_set1_ps(qb::StandardRGBA8Traits::kInv);
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi32(255);
  const __m256i byte = _mm256_set1_epi32(0xff);
  const __m256i colours = _mm256_set1_epi32(0x00ffffff);
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + 4 * i);
    __m256i px = _mm256_loadu_si256(at);
    __m256i a = _mm256_srli_epi32(px, 24);
    if (scaleAlpha) {
      const __m256 v = _mm256_mul_ps(factor, _mm256_cvtepi32_ps(a));
      a = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, zeroF), fullF));
      px = _mm256_or_si256(_mm256_and_si256(px, colours), _mm256_slli_epi32(a, 24));
    }
    const __m256i partial = _mm256_andnot_si256(
        _mm256_or_si256(_mm256_cmpeq_epi32(a, zero), _mm256_cmpeq_epi32(a, full)),
        _mm256_set1_epi32(-1));
    if (!_mm256_testz_si256(partial, partial)) {
      const __m256 fa = _mm256_mul_ps(_mm256_cvtepi32_ps(a), inv255);
      const __m256 inv = _mm256_div_ps(one, fa);
      __m256i out = _mm256_slli_epi32(
          _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(fa, fullF)), byte), 24);
      for (int c = 0; c < 3; ++c) {
        const __m256 s = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 8 * c), byte));
        const __m256i v = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_mul_ps(fa, s), inv));
        out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(v, byte), 8 * c));
      }
      px = _mm256_blendv_epi8(px, out, partial);
    }
    if (maskRow) {
      const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(maskRow + 4 * i));
      const __m256i hidden = _mm256_cmpeq_epi32(_mm256_srli_epi32(m, 24), zero);
      px = _mm256_and_si256(px, _mm256_or_si256(colours, _mm256_andnot_si256(hidden, alpha)));
    }
    if (clearTransparent) px = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), px);
    _mm256_storeu_si256(at, px);
  }
  if (clearTransparent) {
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
    finishRowAvx2<false>(pixels, n, scaleAlpha, opacity, maskRow);
  } else {
    finishLeafRowPortable(pixels, n, scaleAlpha, opacity, maskRow);
  }
}

void standardOntoClearedRow(qb::KernelLevel level, uint8_t* pixels, int n) {
  if (level != qb::KernelLevel::Portable) {
    finishRowAvx2<true>(pixels, n, false, 1.0f, nullptr);
  } else {
    standardOntoClearedPortable(pixels, n);
  }
}
