#include "effects/ImageEffectRepeat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"

namespace {

// Division rounding toward minus and plus infinity; d != 0, either sign.
int64_t floorDiv(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}
int64_t ceilDiv(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return (n % d != 0 && ((n < 0) == (d < 0))) ? q + 1 : q;
}

}  // namespace

ImageEffectRepeat::ImageEffectRepeat(bool enabled) : ImageEffect(enabled) {
  countXIndex_ = addIntParam("countx", "Count X", IntValData{0, true, false, 0, 0});
  countYIndex_ = addIntParam("county", "Count Y", IntValData{0, true, false, 0, 0});
  spacingXIndex_ = addIntParam("spacingx", "Spacing X", IntValData{});
  spacingYIndex_ = addIntParam("spacingy", "Spacing Y", IntValData{});
}

const char* ImageEffectRepeat::getName() const { return "Repeat"; }

int ImageEffectRepeat::getTypeId() const { return kTypeId; }

ImageEffect* ImageEffectRepeat::createNew() const {
  return new ImageEffectRepeat(isEnabledAtFrame(0));
}

std::vector<int32_t> ImageEffectRepeat::copyPositions(int64_t start, int64_t step, int64_t count,
                                                      int64_t size, int64_t limit) {
  std::vector<int32_t> out;
  if (step == 0 || size < 1 || limit < 1) return out;
  int64_t first = start;
  int64_t kLast = count - 1;
  if (count < 1) {
    // As many as cover the image: a lattice through the content box, from
    // two steps before the first position at or after 0 (for start >= 0)
    // to one step past the image. A negative step walks the same lattice.
    step = step < 0 ? -step : step;
    first = (start - step * (start / step)) - 2 * step;
    kLast = floorDiv(limit + step - first, step);
  }
  // Copies meeting the image: first + k step in [1 - size, limit - 1].
  const int64_t lo = 1 - size - first;
  const int64_t hi = limit - 1 - first;
  int64_t kMin, kMax;
  if (step > 0) {
    kMin = ceilDiv(lo, step);
    kMax = floorDiv(hi, step);
  } else {
    kMin = ceilDiv(hi, step);
    kMax = floorDiv(lo, step);
  }
  kMin = std::max<int64_t>(kMin, 0);
  kMax = std::min(kMax, kLast);
  for (int64_t k = kMin; k <= kMax; ++k) out.push_back(static_cast<int32_t>(first + k * step));
  return out;
}

void ImageEffectRepeat::clearAndDrawCopies(IntImage& image, const IntImage& tile,
                                           const std::vector<int32_t>& columns,
                                           const std::vector<int32_t>& rows) {
  if (!image.data) return;
  if (!tile.data || columns.empty() || rows.empty()) {
    image.clearAlpha();
    return;
  }
  const int64_t width = image.width;
  const int64_t tileW = tile.width;
  const int64_t tileH = tile.height;
  const size_t sampleBytes = image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1;
  const size_t pixelBytes = sampleBytes * static_cast<size_t>(image.channels);
  // Mode 0 composites an RGBA source with the "Standard" row kernels; a source
  // without alpha is opaque and replaces what it covers.
  const bool rgba = image.pixelFormat == IntImage::INT_IMG_RGBA;
  const bool depth16 = image.bitDepth == IntImage::INT_IMG_16;
  const qb::KernelLevel level = qb::bestKernelLevel();
  const qb::StandardRowRGBA8 row8 = qb::standardRowRGBA8(level);
  const qb::StandardRowRGBA16 row16 = qb::standardRowRGBA16(level);
  auto composite = [=](uint8_t* d, const uint8_t* s, int n) {
    if (!rgba) {
      std::memcpy(d, s, static_cast<size_t>(n) * pixelBytes);
    } else if (depth16) {
      row16(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), n);
    } else {
      row8(d, s, n);
    }
  };

  // With an alpha tile whose copies within a row do not overlap, each tile row
  // is laid out once at every column position on a transparent strip as wide
  // as the image, and a copy row is composited as one strip. A transparent
  // source pixel leaves the destination alone, so every pixel meets the same
  // composites in the same order as copy by copy, for a fraction of the calls.
  bool strips = rgba;
  for (size_t k = 1; k < columns.size() && strips; ++k)
    strips = std::abs(int64_t(columns[k]) - columns[k - 1]) >= tileW;
  int64_t spanBegin = width, spanEnd = 0;
  for (const int32_t left : columns) {
    spanBegin = std::min<int64_t>(spanBegin, std::max<int64_t>(0, left));
    spanEnd = std::max<int64_t>(spanEnd, std::min<int64_t>(width, int64_t(left) + tileW));
  }
  const size_t imageRowBytes = static_cast<size_t>(width) * pixelBytes;
  const size_t tileRowBytes = static_cast<size_t>(tileW) * pixelBytes;
  std::vector<uint8_t> stripRows;
  if (strips) {
    stripRows.assign(static_cast<size_t>(tileH) * imageRowBytes, 0);
    uint8_t* const stripData = stripRows.data();
    const uint8_t* const tileData = tile.data;
    const int32_t* const cols = columns.data();
    const size_t count = columns.size();
    qb::parallelForRows(static_cast<int>(tileH), [=](int r) {
      uint8_t* const strip = stripData + static_cast<size_t>(r) * imageRowBytes;
      const uint8_t* const src = tileData + static_cast<size_t>(r) * tileRowBytes;
      for (size_t k = 0; k < count; ++k) {
        const int64_t x0 = std::max<int64_t>(0, cols[k]);
        const int64_t x1 = std::min<int64_t>(width, int64_t(cols[k]) + tileW);
        std::memcpy(strip + static_cast<size_t>(x0) * pixelBytes,
                    src + static_cast<size_t>(x0 - cols[k]) * pixelBytes,
                    static_cast<size_t>(x1 - x0) * pixelBytes);
      }
    });
  }

  uint8_t* const imageData = image.data;
  const uint8_t* const tileData = tile.data;
  const uint8_t* const stripData = stripRows.data();
  const int32_t* const rowsBegin = rows.data();
  const int32_t* const rowsEnd = rowsBegin + rows.size();
  const int32_t* const columnsBegin = columns.data();
  const int32_t* const columnsEnd = columnsBegin + columns.size();
  qb::parallelForRows(image.height, [=](int y) {
    uint8_t* const dstRow = imageData + static_cast<size_t>(y) * imageRowBytes;
    // The row's alpha cleared first, as clearAlpha does before any copy.
    if (rgba) {
      if (depth16) {
        uint16_t* a = reinterpret_cast<uint16_t*>(dstRow) + 3;
        for (int64_t x = 0; x < width; ++x, a += 4) *a = 0;
      } else {
        uint8_t* a = dstRow + 3;
        for (int64_t x = 0; x < width; ++x, a += 4) *a = 0;
      }
    }
    for (const int32_t* top = rowsBegin; top != rowsEnd; ++top) {
      const int64_t r = int64_t(y) - *top;
      if (r < 0 || r >= tileH) continue;
      if (strips) {
        const size_t from = static_cast<size_t>(spanBegin) * pixelBytes;
        composite(dstRow + from, stripData + static_cast<size_t>(r) * imageRowBytes + from,
                  static_cast<int>(spanEnd - spanBegin));
        continue;
      }
      const uint8_t* const srcRow = tileData + static_cast<size_t>(r) * tileRowBytes;
      for (const int32_t* column = columnsBegin; column != columnsEnd; ++column) {
        const int32_t left = *column;
        const int64_t x0 = std::max<int64_t>(0, left);
        const int64_t x1 = std::min<int64_t>(width, int64_t(left) + tileW);
        if (x1 <= x0) continue;
        composite(dstRow + static_cast<size_t>(x0) * pixelBytes,
                  srcRow + static_cast<size_t>(x0 - left) * pixelBytes,
                  static_cast<int>(x1 - x0));
      }
    }
  });
}

void ImageEffectRepeat::applyEffectInternal(IntImage* image, const EffectApplyParameters* params) {
  if (!image || !params || !image->data) return;
  const IntImage::Bounds b = image->getContentBounds();
  if (b.width == 0 || b.height == 0) return;
  const int32_t frame = params->frame.frame;
  const int64_t countX = getParamAtFrame(countXIndex_, frame).getIntVal();
  const int64_t countY = getParamAtFrame(countYIndex_, frame).getIntVal();
  const int64_t spacingX = getParamAtFrame(spacingXIndex_, frame).getIntVal();
  const int64_t spacingY = getParamAtFrame(spacingYIndex_, frame).getIntVal();
  const int64_t stepX = spacingX + b.width;
  const int64_t stepY = spacingY + b.height;
  if (stepX == 0 || stepY == 0) return;

  IntImage tile(b.width, b.height, image->pixelFormat, image->bitDepth);
  image->copyRegionTo(tile, b.x, b.y);
  const std::vector<int32_t> columns = copyPositions(b.x, stepX, countX, b.width, image->width);
  const std::vector<int32_t> rows = copyPositions(b.y, stepY, countY, b.height, image->height);
  clearAndDrawCopies(*image, tile, columns, rows);
}
