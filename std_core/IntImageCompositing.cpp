#include "std_core/IntImage.h"

#include "platform/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "std_core/BlendModes.h"
#include "std_core/CompositeKernels.h"
#include "std_core/DoubleColor.h"

namespace {

// The general path takes wide samples to 0..1 in single precision.
constexpr float kInv65535F = 1.5259022e-5f;

// Pixels converted per step when a row goes through the wide pixel; the wide
// buffers live on the stack of the row task.
constexpr int kChunk = 256;

// Where a source placed at (x, y) overlaps a destination: source pixel
// (srcX + i, srcY + r) lands on destination pixel (dstX + i, dstY + r) for
// 0 <= i < cols, 0 <= r < rows.
struct Overlap {
  int srcX = 0, srcY = 0, dstX = 0, dstY = 0, cols = 0, rows = 0;
  bool empty() const { return cols < 1 || rows < 1; }
};

// Clips a source of srcW x srcH at (x, y) of a destination of dstW x dstH.
// Computed in 64 bits, so no offset overflows.
Overlap clipPlacement(int64_t dstW, int64_t dstH, int64_t srcW, int64_t srcH, int64_t x,
                      int64_t y) {
  const int64_t i0 = std::max<int64_t>(0, -x);
  const int64_t r0 = std::max<int64_t>(0, -y);
  const int64_t cols = std::min(dstW - x, srcW);
  const int64_t rows = std::min(dstH - y, srcH);
  Overlap o;
  if (cols <= i0 || rows <= r0) return o;
  o.srcX = static_cast<int>(i0);
  o.srcY = static_cast<int>(r0);
  o.dstX = static_cast<int>(x + i0);
  o.dstY = static_cast<int>(y + r0);
  o.cols = static_cast<int>(cols - i0);
  o.rows = static_cast<int>(rows - r0);
  return o;
}

size_t bytesPerSample(const IntImage& img) {
  return img.bitDepth == IntImage::INT_IMG_16 ? 2 : 1;
}

bool sameLayout(const IntImage& a, const IntImage& b) {
  return a.bitDepth == b.bitDepth && a.pixelFormat == b.pixelFormat;
}

// Copies the overlap pixel by pixel: row by row as bytes when the layouts are
// equal, else through the wide pixel.
void copyRowOfOverlap(const IntImage& src, IntImage& dst, const Overlap& o, int r) {
  const int sy = o.srcY + r;
  const int dy = o.dstY + r;
  if (sameLayout(src, dst)) {
    const size_t bpp = bytesPerSample(src) * static_cast<size_t>(src.channels);
    std::memcpy(dst.data + dst.sampleOffset(o.dstX, dy) * bytesPerSample(dst),
                src.data + src.sampleOffset(o.srcX, sy) * bytesPerSample(src),
                bpp * static_cast<size_t>(o.cols));
    return;
  }
  uint16_t wide[kChunk * 4];
  for (int i = 0; i < o.cols; i += kChunk) {
    const int n = std::min(kChunk, o.cols - i);
    src.getRowWide(o.srcX + i, sy, n, wide);
    dst.setRowWide(o.dstX + i, dy, n, wide);
  }
}

// Destination pixel i of a row becomes source pixel col[i], pixels of N bytes.
template <size_t N>
void gatherPixels(const uint8_t* srow, const int* col, int count, uint8_t* drow) {
  for (int i = 0; i < count; ++i, drow += N)
    std::memcpy(drow, srow + static_cast<size_t>(col[i]) * N, N);
}

// ---- drawImage paths ----------------------------------------------------------

// Both images RGBA at one depth (Sample uint8_t or uint16_t). Mode 0 has its
// own single-precision arithmetic; every other mode blends the source pixel,
// as a colour on 0..1, with the mode's blend arithmetic, a transparent source
// pixel included. The row kernel is chosen once per call.
template <typename Sample>
void drawRGBA(const IntImage& src, IntImage& dst, const Overlap& o, int blendMode) {
  const auto* s = reinterpret_cast<const Sample*>(src.data);
  auto* d = reinterpret_cast<Sample*>(dst.data);
  const qb::KernelLevel level = qb::bestBlendKernelLevel();
  void (*row)(Sample*, const Sample*, int);
  if constexpr (sizeof(Sample) == 1) {
    row = qb::compositeRowRGBA8(level, blendMode);
  } else {
    row = blendMode == 0 ? qb::standardRowRGBA16(level) : qb::blendRowRGBA16(level, blendMode);
  }
  qb::parallelForRows(o.rows, [&](int r) {
    row(d + dst.sampleOffset(o.dstX, o.dstY + r), s + src.sampleOffset(o.srcX, o.srcY + r),
        o.cols);
  });
}

void drawImageRGBA8(const IntImage& src, IntImage& dst, const Overlap& o, int blendMode) {
  drawRGBA<uint8_t>(src, dst, o, blendMode);
}

void drawImageRGBA16(const IntImage& src, IntImage& dst, const Overlap& o, int blendMode) {
  drawRGBA<uint16_t>(src, dst, o, blendMode);
}

// Any other pair of formats or depths, through the wide pixel.
void drawGeneral(const IntImage& src, IntImage& dst, const Overlap& o, int blendMode) {
  if (blendMode == 0 && src.channels != 4) {
    // A source without alpha is opaque: it replaces what it covers.
    qb::parallelForRows(o.rows, [&](int r) { copyRowOfOverlap(src, dst, o, r); });
    return;
  }
  const qb::StandardRowRGBA16 standard = qb::standardRowRGBA16(qb::bestKernelLevel());
  qb::parallelForRows(o.rows, [&](int r) {
    uint16_t s[kChunk * 4];
    uint16_t d[kChunk * 4];
    for (int i = 0; i < o.cols; i += kChunk) {
      const int n = std::min(kChunk, o.cols - i);
      src.getRowWide(o.srcX + i, o.srcY + r, n, s);
      // A destination without alpha reads as opaque and drops alpha again when
      // written; a pixel the source leaves alone is written back unchanged.
      dst.getRowWide(o.dstX + i, o.dstY + r, n, d);
      if (blendMode == 0) {
        // Wide samples are 16-bit RGBA: the 16-bit "Standard" arithmetic.
        standard(d, s, n);
      } else {
        for (int p = 0; p < n; ++p) {
          const uint16_t* sp = s + 4 * p;
          const DoubleColor c(sp[0] * kInv65535F, sp[1] * kInv65535F, sp[2] * kInv65535F,
                              sp[3] * kInv65535F);
          blendPixelRGBA16(d + 4 * p, c, blendMode);
        }
      }
      dst.setRowWide(o.dstX + i, o.dstY + r, n, d);
    }
  });
}

}  // namespace

void IntImage::drawImage(const IntImage& src, int x, int y, int blendMode) {
  if (y >= height || !data || !src.data) return;
  const Overlap o = clipPlacement(width, height, src.width, src.height, x, y);
  if (o.empty()) return;
  if (&src == this) {
    // Row tasks would read rows that other tasks are writing.
    const IntImage copy(src);
    drawImage(copy, x, y, blendMode);
    return;
  }
  if (pixelFormat == INT_IMG_RGBA && src.pixelFormat == INT_IMG_RGBA &&
      bitDepth == src.bitDepth) {
    if (bitDepth == INT_IMG_8) {
      drawImageRGBA8(src, *this, o, blendMode);
    } else {
      drawImageRGBA16(src, *this, o, blendMode);
    }
    return;
  }
  drawGeneral(src, *this, o, blendMode);
}

void IntImage::paste(const IntImage& src, int x, int y) {
  if (!data || !src.data) return;
  const Overlap o = clipPlacement(width, height, src.width, src.height, x, y);
  if (o.empty()) return;
  if (&src == this) {
    const IntImage copy(src);
    paste(copy, x, y);
    return;
  }
  qb::parallelForRows(o.rows, [&](int r) { copyRowOfOverlap(src, *this, o, r); });
}

void IntImage::copyRegionTo(IntImage& dst, int x, int y) const {
  if (!data || !dst.data) return;
  if (&dst == this) {
    const IntImage copy(*this);
    copy.copyRegionTo(dst, x, y);
    return;
  }
  // The rectangle is dst's size at (x, y), cut at this image's edges: at the
  // right and bottom, and at the left and top for a negative x or y (those dst
  // pixels keep their values). The extents are integer minimums: the same as
  // the float minimum of two sizes truncated, without its rounding above 2^24.
  const int64_t i0 = std::max<int64_t>(0, -int64_t(x));
  const int64_t r0 = std::max<int64_t>(0, -int64_t(y));
  const int64_t cols = std::min(int64_t(width) - x, int64_t(dst.width));
  const int64_t rows = std::min(int64_t(height) - y, int64_t(dst.height));
  if (cols < 1 || rows < 1 || cols <= i0 || rows <= r0) return;
  Overlap o;
  o.srcX = static_cast<int>(x + i0);
  o.srcY = static_cast<int>(y + r0);
  o.dstX = static_cast<int>(i0);
  o.dstY = static_cast<int>(r0);
  o.cols = static_cast<int>(cols - i0);
  o.rows = static_cast<int>(rows - r0);
  for (int r = 0; r < o.rows; ++r) copyRowOfOverlap(*this, dst, o, r);
}

void IntImage::copyScaledFrom(const IntImage& src) {
  if (!data || !src.data || &src == this) return;
  if (width == src.width && height == src.height && sameLayout(*this, src)) {
    std::memcpy(data, src.data,
                static_cast<size_t>(width) * height * channels * bytesPerSample(*this));
    return;
  }
  const float sx = static_cast<float>(src.width) / static_cast<float>(width);
  const float sy = static_cast<float>(src.height) / static_cast<float>(height);
  // Equal sizes convert pixel by pixel. The test is on the sizes: above 2^24
  // two different sizes can give a float ratio of exactly 1, and those are
  // resampled below with the index clamped.
  if (width == src.width && height == src.height) {
    Overlap o;
    o.cols = width;
    o.rows = height;
    qb::parallelForRows(height, [&](int j) { copyRowOfOverlap(src, *this, o, j); });
    return;
  }
  // Nearest sample: destination column i reads source column trunc(sx i + ox)
  // with ox = trunc(sx / 2), so shrinking by k takes the middle (or, for even k,
  // the right-of-middle) pixel of each run of k, and enlarging repeats pixels.
  // The index is clamped so that float rounding of huge sizes stays inside.
  const float ox = static_cast<float>(std::trunc(static_cast<double>(sx) * 0.5));
  const float oy = static_cast<float>(std::trunc(static_cast<double>(sy) * 0.5));
  auto sourceIndex = [](float scale, int i, float offset, int size) {
    const int s = static_cast<int>(std::fmaf(scale, static_cast<float>(i), offset));
    return std::min(s, size - 1);
  };
  std::vector<int> srcCol(static_cast<size_t>(width));
  for (int i = 0; i < width; ++i) srcCol[i] = sourceIndex(sx, i, ox, src.width);

  const bool same = sameLayout(*this, src);
  const size_t pixelBytes = static_cast<size_t>(channels) * bytesPerSample(*this);
  qb::parallelForRows(height, [&](int j) {
    const int sj = sourceIndex(sy, j, oy, src.height);
    if (same) {
      const uint8_t* srow = src.data + src.sampleOffset(0, sj) * bytesPerSample(src);
      uint8_t* drow = data + sampleOffset(0, j) * bytesPerSample(*this);
      switch (pixelBytes) {
        case 1: gatherPixels<1>(srow, srcCol.data(), width, drow); break;
        case 2: gatherPixels<2>(srow, srcCol.data(), width, drow); break;
        case 3: gatherPixels<3>(srow, srcCol.data(), width, drow); break;
        case 4: gatherPixels<4>(srow, srcCol.data(), width, drow); break;
        case 6: gatherPixels<6>(srow, srcCol.data(), width, drow); break;
        default: gatherPixels<8>(srow, srcCol.data(), width, drow); break;
      }
      return;
    }
    uint16_t wide[kChunk * 4];
    for (int i = 0; i < width; i += kChunk) {
      const int n = std::min(kChunk, width - i);
      for (int p = 0; p < n; ++p) src.getPixelWide(srcCol[i + p], sj, wide + 4 * p);
      setRowWide(i, j, n, wide);
    }
  });
}
