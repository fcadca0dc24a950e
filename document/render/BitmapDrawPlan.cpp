#include "document/render/BitmapDrawPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <immintrin.h>

#include "platform/ParallelFor.h"
#include "std_core/QbAssert.h"

namespace {

// First and last index visited on one axis of a target of `size` pixels, from
// the least and greatest mapped content coordinate: one pixel of margin on
// each side, truncation toward zero. The coordinates are clamped into
// [-1, size] first; that changes no result (everything beyond already gives
// the first or last pixel) but keeps the conversion to int defined for huge
// values.
void visitedRange(float least, float greatest, int size, int32_t& first, int32_t& last) {
  const float fsize = static_cast<float>(size);
  float lo = std::min(fsize, least);
  float hi = std::max(-1.0f, greatest);
  lo = std::min(std::max(lo, -1.0f), fsize);
  hi = std::min(std::max(hi, -1.0f), fsize);
  const int tlo = static_cast<int>(lo);
  const int thi = static_cast<int>(hi);
  first = tlo < 1 ? 0 : std::min(size - 1, tlo - 1);
  last = thi < -1 ? 0 : std::min(size - 1, thi + 1);
}

// Target pixel centre of column or row i.
inline float centre(int i) { return static_cast<float>(i) + 0.5f; }

// ---- Row kernels ------------------------------------------------------------
// Each comes as a plain loop and an AVX2 clone doing the same per pixel: the
// AVX2 ones only take several pixels at a time (and read the source through
// gathers), so the bytes written are the same.

// n source pixels onto n target pixels: a pixel whose alpha is not 0 replaces
// the target's, any other leaves it.
void replaceRunPortable(const uint8_t* from, uint8_t* to, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t px, old;
    std::memcpy(&px, from + 4 * static_cast<size_t>(i), 4);
    std::memcpy(&old, to + 4 * static_cast<size_t>(i), 4);
    const uint32_t v = (px >> 24) ? px : old;
    std::memcpy(to + 4 * static_cast<size_t>(i), &v, 4);
  }
}

QB_AVX2_FMA void replaceRunAvx2(const uint8_t* from, uint8_t* to, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + 4 * i));
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(px, 24), zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i),
                        _mm256_blendv_epi8(px, old, clear));
  }
  replaceRunPortable(from + 4 * i, to + 4 * i, n - i);
}

// Where a kernel writing every pixel of a row lists each step of eight
// pixels holding a partly transparent one (alpha neither 0 nor 255): at[]
// gets the step's first pixel as an offset from the row's column c0, base
// being that of the kernel's first pixel.
struct StepList {
  int* at = nullptr;
  int count = 0;
  int base = 0;
};

// Lists the step of px (eight pixels at offset i from the kernel's first).
// (a + 1) mod 256 is 0 or 1 for alphas 255 and 0 and greater for the others.
QB_AVX2_FMA inline void listPartlyTransparent(StepList* list, __m256i px, int i) {
  const __m256i wrapped = _mm256_srli_epi32(_mm256_add_epi32(px, _mm256_set1_epi32(0x01000000)), 24);
  const __m256i partial = _mm256_cmpgt_epi32(wrapped, _mm256_set1_epi32(1));
  list->at[list->count] = list->base + i;
  list->count += _mm256_testz_si256(partial, partial) ? 0 : 1;
}

// n target pixels from the source row through the column table (-1: nothing
// sampled). Without all, sampled pixels whose alpha is not 0 replace out's;
// with all, every pixel is written: the sampled one as it is, else 0.
void tableRowPortable(const uint8_t* row, const int32_t* column, int n, uint8_t* out, bool all) {
  for (int i = 0; i < n; ++i) {
    const int32_t sx = column[i];
    uint32_t px = 0;
    if (sx >= 0) std::memcpy(&px, row + 4 * static_cast<size_t>(sx), 4);
    if (all || (px >> 24)) std::memcpy(out + 4 * static_cast<size_t>(i), &px, 4);
  }
}

// next: the source row the following target row reads (null when none),
// whose pixels are prefetched, since a scaled-down source is read in short
// runs of rows far apart.
// With a list (all only), the steps of eight are listed.
QB_AVX2_FMA void tableRowAvx2(const uint8_t* row, const uint8_t* next, const int32_t* column,
                              int n, uint8_t* out, bool all, StepList* list = nullptr) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i none = _mm256_set1_epi32(-1);
  const int* base = reinterpret_cast<const int*>(row);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(column + i));
    const __m256i sampled = _mm256_cmpgt_epi32(sx, none);
    const __m256i px = _mm256_mask_i32gather_epi32(zero, base, sx, sampled, 4);
    if (next) {
      for (int k : {0, 4, 7}) {
        const int32_t at = column[i + k];
        if (at >= 0) {
          _mm_prefetch(reinterpret_cast<const char*>(next + 4 * static_cast<size_t>(at)),
                       _MM_HINT_T0);
        }
      }
    }
    __m256i* to = reinterpret_cast<__m256i*>(out + 4 * i);
    if (all) {
      _mm256_storeu_si256(to, px);
      if (list) listPartlyTransparent(list, px, i);
    } else {
      const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(px, 24), zero);
      _mm256_storeu_si256(to, _mm256_blendv_epi8(px, _mm256_loadu_si256(to), clear));
    }
  }
  tableRowPortable(row, column + i, n - i, out + 4 * i, all);
}

// n pixels set to (0, 0, 0, 0): the pixel or so of margin beside a run,
// which a call to memset would cost more than.
QB_AVX2_FMA void clearPixelsAvx2(uint8_t* out, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), zero);
  if (i < n) {
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i),
                                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out + 4 * i), live, zero);
  }
}

// A run of target pixels reading every K-th source pixel (a reduction by a
// whole factor): eight target pixels take source pixels 0, K, .., 7K of a
// step of 8K, which K plain loads of eight hold; lane i comes from load
// (K i) / 8 at its lane (K i) % 8. The same pixels as the gather, read as
// whole lines. count target pixels from source pixel `from` on; steps whose
// loads would pass the end of the source row (`room` pixels from `from`)
// are left to the caller, and the number of target pixels done is returned.
template <int K>
constexpr int stridedLoadMask(int t) {
  int mask = 0;
  for (int i = 0; i < 8; ++i) mask |= (K * i) / 8 == t ? 1 << i : 0;
  return mask;
}

template <int K>
QB_AVX2_FMA int stridedRunAvx2(const uint8_t* from, const uint8_t* next, int count, int room,
                               uint8_t* out, bool all, StepList* list) {
  const __m256i lane = _mm256_setr_epi32(0, K % 8, (2 * K) % 8, (3 * K) % 8, (4 * K) % 8,
                                         (5 * K) % 8, (6 * K) % 8, (7 * K) % 8);
  const __m256i zero = _mm256_setzero_si256();
  const int steps = std::min(count / 8, room / (8 * K));
  for (int j = 0; j < steps; ++j, from += 32 * K, out += 32) {
    const __m256i* at = reinterpret_cast<const __m256i*>(from);
    __m256i px = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at), lane);
    px = _mm256_blend_epi32(px, _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 1), lane),
                            stridedLoadMask<K>(1));
    if (K > 2) {
      px = _mm256_blend_epi32(px, _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 2), lane),
                              stridedLoadMask<K>(2));
    }
    if (K > 3) {
      px = _mm256_blend_epi32(px, _mm256_permutevar8x32_epi32(_mm256_loadu_si256(at + 3), lane),
                              stridedLoadMask<K>(3));
    }
    if (next) {
      const char* ahead = reinterpret_cast<const char*>(next) + 32 * K * j;
      _mm_prefetch(ahead, _MM_HINT_T0);
      _mm_prefetch(ahead + 16 * K, _MM_HINT_T0);
      _mm_prefetch(ahead + 28 * K, _MM_HINT_T0);
    }
    __m256i* to = reinterpret_cast<__m256i*>(out);
    if (all) {
      _mm256_storeu_si256(to, px);
      if (list) listPartlyTransparent(list, px, 8 * j);
    } else {
      const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(px, 24), zero);
      _mm256_storeu_si256(to, _mm256_blendv_epi8(px, _mm256_loadu_si256(to), clear));
    }
  }
  return 8 * steps;
}

// Where the general mapping prefetches, in target pixels from the one being
// sampled.
// Both 0: no prefetch.
struct SpanAhead {
  int columns = 0, rows = 0;
};

// The general mapping of one target row, everything in locals.
struct SpanMapping {
  const uint8_t* src;
  size_t rowBytes;
  int32_t width, height;
  float loX, hiX, loY, hiY, originX, originY;
  float m0, m1, m4, m5, m12, m13;
};

// Columns cBegin .. cEnd of the row whose centre is y; out points at column
// cBegin. Without all, only sampled pixels whose alpha is not 0 are written;
// with all, every other pixel becomes 0.
void spanPortable(const SpanMapping& s, float y, int cBegin, int cEnd, uint8_t* out, bool all) {
  const float m4y = s.m4 * y, m5y = s.m5 * y;
  for (int c = cBegin; c <= cEnd; ++c, out += 4) {
    const float x = centre(c);
    const float fx = s.m0 * x + m4y + s.m12;
    const float fy = s.m1 * x + m5y + s.m13;
    uint32_t px = 0;
    if (fx >= s.loX && fx < s.hiX && fy >= s.loY && fy < s.hiY) {
      const int32_t sx = static_cast<int32_t>(fx - s.originX);
      const int32_t sy = static_cast<int32_t>(fy - s.originY);
      if (sx >= 0 && sx < s.width && sy >= 0 && sy < s.height) {
        std::memcpy(&px, s.src + static_cast<size_t>(sy) * s.rowBytes + 4 * static_cast<size_t>(sx),
                    4);
        if (!(px >> 24)) px = 0;
      }
    }
    if (all || px) std::memcpy(out, &px, 4);
  }
}

// The same eight columns at a time; the source must hold fewer than 2^31
// pixels (32-bit gather indices). Each lane performs the scalar float
// operations in the same order. Unless ahead is (0, 0), the source pixels of
// the target pixels ahead.columns to the right and ahead.rows down are
// prefetched: a rotated source is read along a diagonal, which the hardware
// does not foresee.
QB_AVX2_FMA void spanAvx2(const SpanMapping& s, float y, int cBegin, int cEnd, uint8_t* out,
                          bool all, const SpanAhead& ahead) {
  const __m256 m0 = _mm256_set1_ps(s.m0), m1 = _mm256_set1_ps(s.m1);
  const __m256 m4y = _mm256_set1_ps(s.m4 * y), m5y = _mm256_set1_ps(s.m5 * y);
  const __m256 m12 = _mm256_set1_ps(s.m12), m13 = _mm256_set1_ps(s.m13);
  const __m256 loX = _mm256_set1_ps(s.loX), hiX = _mm256_set1_ps(s.hiX);
  const __m256 loY = _mm256_set1_ps(s.loY), hiY = _mm256_set1_ps(s.hiY);
  const __m256 originX = _mm256_set1_ps(s.originX), originY = _mm256_set1_ps(s.originY);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256i width = _mm256_set1_epi32(s.width), height = _mm256_set1_epi32(s.height);
  const __m256i none = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i end = _mm256_set1_epi32(cEnd + 1);
  const __m256i lastX = _mm256_set1_epi32(s.width - 1), lastY = _mm256_set1_epi32(s.height - 1);
  const bool prefetch = ahead.columns != 0 || ahead.rows != 0;
  const __m256 aheadX = _mm256_set1_ps(static_cast<float>(ahead.columns));
  const float aheadY = y + static_cast<float>(ahead.rows);
  const __m256 m4ya = _mm256_set1_ps(s.m4 * aheadY), m5ya = _mm256_set1_ps(s.m5 * aheadY);
  const int* base = reinterpret_cast<const int*>(s.src);
  for (int c = cBegin; c <= cEnd; c += 8, out += 32) {
    const __m256i ci = _mm256_add_epi32(_mm256_set1_epi32(c), lanes);
    const __m256 x = _mm256_add_ps(_mm256_cvtepi32_ps(ci), half);
    if (prefetch) {
      // Any address inside the source will do; the values are not used.
      const __m256 xa = _mm256_add_ps(x, aheadX);
      const __m256 ax = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, xa), m4ya), m12);
      const __m256 ay = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m1, xa), m5ya), m13);
      const __m256i px = _mm256_min_epi32(
          _mm256_max_epi32(_mm256_cvttps_epi32(_mm256_sub_ps(ax, originX)), zero), lastX);
      const __m256i py = _mm256_min_epi32(
          _mm256_max_epi32(_mm256_cvttps_epi32(_mm256_sub_ps(ay, originY)), zero), lastY);
      alignas(32) int32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                         _mm256_add_epi32(_mm256_mullo_epi32(py, width), px));
      for (int k = 0; k < 8; ++k) {
        _mm_prefetch(reinterpret_cast<const char*>(base + at[k]), _MM_HINT_T0);
      }
    }
    const __m256 fx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, x), m4y), m12);
    const __m256 fy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m1, x), m5y), m13);
    const __m256 inside = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(fx, loX, _CMP_GE_OQ), _mm256_cmp_ps(fx, hiX, _CMP_LT_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(fy, loY, _CMP_GE_OQ), _mm256_cmp_ps(fy, hiY, _CMP_LT_OQ)));
    // Conversions of lanes outside give INT_MIN, which the tests below drop.
    const __m256i sx = _mm256_cvttps_epi32(_mm256_sub_ps(fx, originX));
    const __m256i sy = _mm256_cvttps_epi32(_mm256_sub_ps(fy, originY));
    const __m256i live = _mm256_cmpgt_epi32(end, ci);
    __m256i sampled = _mm256_and_si256(_mm256_castps_si256(inside), live);
    sampled = _mm256_and_si256(sampled, _mm256_and_si256(_mm256_cmpgt_epi32(sx, none),
                                                         _mm256_cmpgt_epi32(width, sx)));
    sampled = _mm256_and_si256(sampled, _mm256_and_si256(_mm256_cmpgt_epi32(sy, none),
                                                         _mm256_cmpgt_epi32(height, sy)));
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(sy, width), sx);
    const __m256i px = _mm256_mask_i32gather_epi32(zero, base, index, sampled, 4);
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(px, 24), zero);
    __m256i* to = reinterpret_cast<__m256i*>(out);
    if (all) {
      // Lanes of transparent pixels hold 0 already unless the alpha alone is 0.
      // A whole step is stored plainly (a masked store holds up the loads of
      // the finishing that follows).
      const __m256i kept = _mm256_andnot_si256(clear, px);
      if (c + 7 <= cEnd) {
        _mm256_storeu_si256(to, kept);
      } else {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), live, kept);
      }
    } else if (c + 7 <= cEnd) {
      _mm256_storeu_si256(to, _mm256_blendv_epi8(px, _mm256_loadu_si256(to), clear));
    } else {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(out), _mm256_andnot_si256(clear, live), px);
    }
  }
}

}  // namespace

BitmapDrawPlan::BitmapDrawPlan(const IntImage& source, int originX, int originY, int minX,
                               int maxX, int minY, int maxY, int targetWidth, int targetHeight,
                               const MatrixOld* matrix) {
  if (!source.data || minX < 0 || maxX < 0 || minY < 0 || maxY < 0) return;
  if (targetWidth < 1 || targetHeight < 1) return;
  QB_ASSERT(source.pixelFormat == IntImage::INT_IMG_RGBA && source.bitDepth == IntImage::INT_IMG_8);
  const MatrixOld m = matrix ? *matrix : MatrixOld();
  inverse_ = m;
  if (!inverse_.invert()) return;

  // The content rectangle's corners through the matrix.
  const float xs[4] = {float(minX), float(maxX) + 1.0f, float(minX), float(maxX) + 1.0f};
  const float ys[4] = {float(minY), float(minY), float(maxY) + 1.0f, float(maxY) + 1.0f};
  float leastX = 0, greatestX = 0, leastY = 0, greatestY = 0;
  for (int i = 0; i < 4; ++i) {
    const float x = m.m[0] * xs[i] + m.m[4] * ys[i] + m.m[12];
    const float y = m.m[1] * xs[i] + m.m[5] * ys[i] + m.m[13];
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    leastX = i == 0 ? x : std::min(leastX, x);
    greatestX = i == 0 ? x : std::max(greatestX, x);
    leastY = i == 0 ? y : std::min(leastY, y);
    greatestY = i == 0 ? y : std::max(greatestY, y);
  }
  int32_t c0v, c1v, r0v, r1v;
  visitedRange(leastX, greatestX, targetWidth, c0v, c1v);
  visitedRange(leastY, greatestY, targetHeight, r0v, r1v);

  source_ = &source;
  smallSource_ = int64_t(source.width) * source.height <= std::numeric_limits<int32_t>::max();
  originX_ = static_cast<float>(originX);
  originY_ = static_cast<float>(originY);
  // The content bounds cut to the pixels the source holds, so that bounds
  // larger than the source (a compacted frame whose bounds were widened)
  // never read outside it.
  loX_ = static_cast<float>(std::max<int64_t>(minX, originX));
  hiX_ = static_cast<float>(std::min<int64_t>(int64_t(maxX) + 1, int64_t(originX) + source.width));
  loY_ = static_cast<float>(std::max<int64_t>(minY, originY));
  hiY_ = static_cast<float>(std::min<int64_t>(int64_t(maxY) + 1, int64_t(originY) + source.height));

  c0 = c0v;
  c1 = c1v;
  r0 = r0v;
  r1 = r1v;
  if (empty()) return;

  // With m4 exactly 0, m4 y adds a zero to m0 x and sx is the same for every
  // row; likewise sy for every column when m1 is 0. The tables hold the very
  // values the per-pixel expression gives.
  axisAligned_ = inverse_.m[1] == 0.0f && inverse_.m[4] == 0.0f;
  if (axisAligned_) {
    sourceColumn_.resize(static_cast<size_t>(c1 - c0 + 1));
    for (int c = c0; c <= c1; ++c) {
      sourceColumn_[static_cast<size_t>(c - c0)] =
          sourceIndexX(inverse_.m[0] * centre(c) + inverse_.m[12]);
    }
    const int n = c1 - c0 + 1;
    int begin = 0;
    while (begin < n && sourceColumn_[static_cast<size_t>(begin)] < 0) ++begin;
    int end = begin;
    while (end < n && sourceColumn_[static_cast<size_t>(end)] ==
                          sourceColumn_[static_cast<size_t>(begin)] + (end - begin))
      ++end;
    int rest = end;
    while (rest < n && sourceColumn_[static_cast<size_t>(rest)] < 0) ++rest;
    if (rest == n) {
      contiguous_ = true;
      runBegin_ = begin;
      runEnd_ = end;
      runColumn_ = begin < n ? sourceColumn_[static_cast<size_t>(begin)] : 0;
    } else if (end == begin + 1 && end < n) {
      // Perhaps a run of a whole step greater than 1.
      const int32_t first = sourceColumn_[static_cast<size_t>(begin)];
      const int32_t step = sourceColumn_[static_cast<size_t>(end)] - first;
      if (step >= 2 && step <= 4) {
        while (end < n && sourceColumn_[static_cast<size_t>(end)] == first + step * (end - begin))
          ++end;
        rest = end;
        while (rest < n && sourceColumn_[static_cast<size_t>(rest)] < 0) ++rest;
        if (rest == n) {
          step_ = step;
          stepBegin_ = begin;
          stepEnd_ = end;
          stepColumn_ = first;
        }
      }
    }
  }
}

int32_t BitmapDrawPlan::sourceIndexX(float sx) const {
  if (!(sx >= loX_ && sx < hiX_)) return -1;
  const int32_t i = static_cast<int32_t>(sx - originX_);
  return (i >= 0 && i < source_->width) ? i : -1;
}

int32_t BitmapDrawPlan::sourceIndexY(float sy) const {
  if (!(sy >= loY_ && sy < hiY_)) return -1;
  const int32_t i = static_cast<int32_t>(sy - originY_);
  return (i >= 0 && i < source_->height) ? i : -1;
}

const uint8_t* BitmapDrawPlan::nextSourceRow(int r) const {
  if (r >= r1) return nullptr;
  const int32_t sy = sourceIndexY(inverse_.m[5] * centre(r + 1) + inverse_.m[13]);
  return sy < 0 ? nullptr : source_->data + source_->sampleOffset(0, sy);
}

int BitmapDrawPlan::tableRowVectors(int r, const uint8_t* row, uint8_t* out, bool all,
                                    int* listed, int* count) const {
  const uint8_t* next = nextSourceRow(r);
  const int n = c1 - c0 + 1;
  StepList steps;
  steps.at = listed;
  StepList* list = all && listed ? &steps : nullptr;
  if (step_ == 0) {
    tableRowAvx2(row, next, sourceColumn_.data(), n, out, all, list);
    if (count) *count = steps.count;
    return list ? n - n % 8 : 0;
  }
  // Entries outside the run sample nothing.
  if (all) {
    clearPixelsAvx2(out, stepBegin_);
    clearPixelsAvx2(out + 4 * static_cast<size_t>(stepEnd_), n - stepEnd_);
  }
  const size_t from = 4 * static_cast<size_t>(stepColumn_);
  const int run = stepEnd_ - stepBegin_, room = source_->width - stepColumn_;
  uint8_t* to = out + 4 * static_cast<size_t>(stepBegin_);
  const uint8_t* nextFrom = next ? next + from : nullptr;
  steps.base = stepBegin_;
  int done = 0;
  switch (step_) {
    case 2:
      done = stridedRunAvx2<2>(row + from, nextFrom, run, room, to, all, list);
      break;
    case 3:
      done = stridedRunAvx2<3>(row + from, nextFrom, run, room, to, all, list);
      break;
    default:
      done = stridedRunAvx2<4>(row + from, nextFrom, run, room, to, all, list);
      break;
  }
  // What the loads could not reach, through the table.
  steps.base = stepBegin_ + done;
  tableRowAvx2(row, nullptr, sourceColumn_.data() + stepBegin_ + done, run - done,
               to + 4 * static_cast<size_t>(done), all, list);
  if (count) *count = steps.count;
  // Pixels before the run are (0, 0, 0, 0); those the table's last partial
  // step and those after the run are not listed.
  return list ? stepBegin_ + done + (run - done) / 8 * 8 : 0;
}

void BitmapDrawPlan::sampleRow(int r, uint8_t* out) const {
  if (empty()) return;
  const bool vectors = level_ != qb::KernelLevel::Portable;
  if (axisAligned_) {
    const int32_t sy = sourceIndexY(inverse_.m[5] * centre(r) + inverse_.m[13]);
    if (sy < 0) return;
    const uint8_t* row = source_->data + source_->sampleOffset(0, sy);
    if (contiguous_) {
      const uint8_t* from = row + 4 * static_cast<size_t>(runColumn_);
      uint8_t* to = out + 4 * static_cast<size_t>(runBegin_);
      (vectors ? replaceRunAvx2 : replaceRunPortable)(from, to, runEnd_ - runBegin_);
      return;
    }
    if (vectors) {
      tableRowVectors(r, row, out, false);
    } else {
      tableRowPortable(row, sourceColumn_.data(), c1 - c0 + 1, out, false);
    }
    return;
  }
  sampleSpan(r, c0, c1, out);
}

void BitmapDrawPlan::sampleSpan(int r, int cBegin, int cEnd, uint8_t* out, bool all,
                                int aheadColumns, int aheadRows) const {
  // Everything the loop reads is handed over in locals: the stores into out
  // could otherwise alias the plan's fields and force them to be read again
  // for every pixel.
  const SpanMapping s{source_->data,
                      static_cast<size_t>(source_->width) * 4,
                      source_->width,
                      source_->height,
                      loX_,
                      hiX_,
                      loY_,
                      hiY_,
                      originX_,
                      originY_,
                      inverse_.m[0],
                      inverse_.m[1],
                      inverse_.m[4],
                      inverse_.m[5],
                      inverse_.m[12],
                      inverse_.m[13]};
  uint8_t* at = out + 4 * static_cast<size_t>(cBegin - c0);
  if (level_ != qb::KernelLevel::Portable && smallSource_) {
    spanAvx2(s, centre(r), cBegin, cEnd, at, all, SpanAhead{aheadColumns, aheadRows});
  } else {
    spanPortable(s, centre(r), cBegin, cEnd, at, all);
  }
}

void BitmapDrawPlan::sampleRowAll(int r, uint8_t* out) const {
  if (empty()) return;
  const size_t n = static_cast<size_t>(c1 - c0 + 1);
  if (!axisAligned_) {
    sampleSpan(r, c0, c1, out, true);
    return;
  }
  const int32_t sy = sourceIndexY(inverse_.m[5] * centre(r) + inverse_.m[13]);
  if (sy < 0) {
    std::memset(out, 0, n * 4);
    return;
  }
  const uint8_t* row = source_->data + source_->sampleOffset(0, sy);
  if (contiguous_) {
    const size_t begin = static_cast<size_t>(runBegin_), end = static_cast<size_t>(runEnd_);
    std::memset(out, 0, begin * 4);
    std::memcpy(out + 4 * begin, row + 4 * static_cast<size_t>(runColumn_), (end - begin) * 4);
    std::memset(out + 4 * end, 0, (n - end) * 4);
    return;
  }
  if (level_ != qb::KernelLevel::Portable) {
    tableRowVectors(r, row, out, true);
  } else {
    tableRowPortable(row, sourceColumn_.data(), static_cast<int>(n), out, true);
  }
}

int BitmapDrawPlan::sampleRowAllListed(int r, uint8_t* out, int* listed, int* count) const {
  *count = 0;
  if (empty() || !axisAligned_ || contiguous_ || level_ == qb::KernelLevel::Portable) {
    sampleRowAll(r, out);
    return 0;
  }
  const int32_t sy = sourceIndexY(inverse_.m[5] * centre(r) + inverse_.m[13]);
  if (sy < 0) {
    std::memset(out, 0, static_cast<size_t>(c1 - c0 + 1) * 4);
    return c1 - c0 + 1;
  }
  return tableRowVectors(r, source_->data + source_->sampleOffset(0, sy), out, true, listed,
                         count);
}

const uint8_t* BitmapDrawPlan::sourceRun(int r, int* begin, int* end) const {
  if (empty() || !contiguous_ || runBegin_ >= runEnd_) return nullptr;
  const int32_t sy = sourceIndexY(inverse_.m[5] * centre(r) + inverse_.m[13]);
  if (sy < 0) return nullptr;
  *begin = runBegin_;
  *end = runEnd_;
  return source_->data + source_->sampleOffset(runColumn_, sy);
}

void BitmapDrawPlan::sampleRows(int rBegin, int rEnd, uint8_t* out, size_t stride,
                                bool all) const {
  if (empty()) return;
  if (axisAligned_) {
    for (int r = rBegin; r < rEnd; ++r) {
      uint8_t* row = out + static_cast<size_t>(r - rBegin) * stride;
      if (all) {
        sampleRowAll(r, row);
      } else {
        sampleRow(r, row);
      }
    }
    return;
  }
  // Tiles of kBandRows x kTileColumns target pixels reach a compact patch of
  // the source whatever the rotation. Reduced, a rotated source gives each
  // target pixel a cache line of its own that no later row reads again, so
  // the lines of the row kAheadRows down are fetched while this one is
  // sampled (for the last rows of a tile, the first rows of the next tile).
  constexpr int kTileColumns = 128;
  constexpr int kAheadRows = 2;
  const int rows = rEnd - rBegin;
  for (int cs = c0; cs <= c1; cs += kTileColumns) {
    const int ce = std::min(c1, cs + kTileColumns - 1);
    for (int r = rBegin; r < rEnd; ++r) {
      const bool inTile = r + kAheadRows < rEnd || rows <= kAheadRows;
      const int aheadColumns = inTile ? 0 : kTileColumns;
      const int aheadRows = inTile ? kAheadRows : kAheadRows - rows;
      sampleSpan(r, cs, ce, out + static_cast<size_t>(r - rBegin) * stride, all, aheadColumns,
                 aheadRows);
    }
  }
}

void BitmapDrawPlan::drawInto(IntImage& target) const {
  if (empty() || !target.data) return;
  if (axisAligned_) {
    qb::parallelForRows(r1 - r0 + 1, [&](int i) {
      sampleRow(r0 + i, target.data + target.sampleOffset(c0, r0 + i));
    });
    return;
  }
  const int bands = (r1 - r0 + kBandRows) / kBandRows;
  const size_t stride = static_cast<size_t>(target.width) * 4;
  qb::parallelForRows(bands, [&](int b) {
    const int rBegin = r0 + b * kBandRows;
    const int rEnd = std::min(r1 + 1, rBegin + kBandRows);
    sampleRows(rBegin, rEnd, target.data + target.sampleOffset(c0, rBegin), stride, false);
  });
}
