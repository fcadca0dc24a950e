#include "document/BitmapDrawPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

void BitmapDrawPlan::sampleRow(int r, uint8_t* out) const {
  if (empty()) return;
  const uint8_t* src = source_->data;
  const float y = centre(r);
  if (axisAligned_) {
    const int32_t sy = sourceIndexY(inverse_.m[5] * y + inverse_.m[13]);
    if (sy < 0) return;
    const uint8_t* row = src + source_->sampleOffset(0, sy);
    if (contiguous_) {
      // A select rather than a branch, so that the loop vectorizes.
      const uint8_t* from = row + 4 * static_cast<size_t>(runColumn_);
      uint8_t* to = out + 4 * static_cast<size_t>(runBegin_);
      for (int i = 0; i < runEnd_ - runBegin_; ++i) {
        uint32_t px, old;
        std::memcpy(&px, from + 4 * static_cast<size_t>(i), 4);
        std::memcpy(&old, to + 4 * static_cast<size_t>(i), 4);
        const uint32_t v = (px >> 24) ? px : old;
        std::memcpy(to + 4 * static_cast<size_t>(i), &v, 4);
      }
      return;
    }
    const int32_t* column = sourceColumn_.data();
    const int n = c1 - c0 + 1;
    for (int i = 0; i < n; ++i) {
      const int32_t sx = column[i];
      if (sx < 0) continue;
      uint32_t px;
      std::memcpy(&px, row + 4 * static_cast<size_t>(sx), 4);
      if (px >> 24) std::memcpy(out + 4 * static_cast<size_t>(i), &px, 4);
    }
    return;
  }
  sampleSpan(r, c0, c1, out);
}

void BitmapDrawPlan::sampleSpan(int r, int cBegin, int cEnd, uint8_t* out) const {
  // Everything the loop reads held in locals: the stores into out could
  // otherwise alias the plan's fields and force them to be read again for
  // every pixel. The tests are those of sourceIndexX and sourceIndexY.
  const uint8_t* src = source_->data;
  const size_t rowBytes = static_cast<size_t>(source_->width) * 4;
  const int32_t width = source_->width, height = source_->height;
  const float loX = loX_, hiX = hiX_, loY = loY_, hiY = hiY_;
  const float originX = originX_, originY = originY_;
  const float y = centre(r);
  const float m0 = inverse_.m[0], m1 = inverse_.m[1], m4 = inverse_.m[4], m5 = inverse_.m[5];
  const float m12 = inverse_.m[12], m13 = inverse_.m[13];
  for (int c = cBegin; c <= cEnd; ++c) {
    const float x = centre(c);
    const float fx = m0 * x + m4 * y + m12;
    const float fy = m1 * x + m5 * y + m13;
    if (!(fx >= loX && fx < hiX && fy >= loY && fy < hiY)) continue;
    const int32_t sx = static_cast<int32_t>(fx - originX);
    const int32_t sy = static_cast<int32_t>(fy - originY);
    if (sx < 0 || sx >= width || sy < 0 || sy >= height) continue;
    uint32_t px;
    std::memcpy(&px, src + static_cast<size_t>(sy) * rowBytes + 4 * static_cast<size_t>(sx), 4);
    if (px >> 24) std::memcpy(out + 4 * static_cast<size_t>(c - c0), &px, 4);
  }
}

void BitmapDrawPlan::sampleRowAll(int r, uint8_t* out) const {
  if (empty()) return;
  const size_t n = static_cast<size_t>(c1 - c0 + 1);
  const float y = centre(r);
  if (axisAligned_) {
    const int32_t sy = sourceIndexY(inverse_.m[5] * y + inverse_.m[13]);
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
    const int32_t* column = sourceColumn_.data();
    for (size_t i = 0; i < n; ++i) {
      uint32_t px = 0;
      if (column[i] >= 0) std::memcpy(&px, row + 4 * static_cast<size_t>(column[i]), 4);
      std::memcpy(out + 4 * i, &px, 4);
    }
    return;
  }
  std::memset(out, 0, n * 4);
  sampleRow(r, out);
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
  const size_t n = static_cast<size_t>(c1 - c0 + 1);
  if (all) {
    for (int r = rBegin; r < rEnd; ++r)
      std::memset(out + static_cast<size_t>(r - rBegin) * stride, 0, n * 4);
  }
  // Tiles of kBandRows x kTileColumns target pixels reach a compact patch of
  // the source whatever the rotation.
  constexpr int kTileColumns = 64;
  for (int cs = c0; cs <= c1; cs += kTileColumns) {
    const int ce = std::min(c1, cs + kTileColumns - 1);
    for (int r = rBegin; r < rEnd; ++r) {
      sampleSpan(r, cs, ce, out + static_cast<size_t>(r - rBegin) * stride);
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
