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
  const float* m = inverse_.m;
  for (int c = c0; c <= c1; ++c) {
    const float x = centre(c);
    const float fx = m[0] * x + m[4] * y + m[12];
    const float fy = m[1] * x + m[5] * y + m[13];
    const int32_t sx = sourceIndexX(fx);
    if (sx < 0) continue;
    const int32_t sy = sourceIndexY(fy);
    if (sy < 0) continue;
    uint32_t px;
    std::memcpy(&px, src + source_->sampleOffset(sx, sy), 4);
    if (px >> 24) std::memcpy(out + 4 * static_cast<size_t>(c - c0), &px, 4);
  }
}

void BitmapDrawPlan::drawInto(IntImage& target) const {
  if (empty() || !target.data) return;
  qb::parallelForRows(r1 - r0 + 1, [&](int i) {
    sampleRow(r0 + i, target.data + target.sampleOffset(c0, r0 + i));
  });
}
