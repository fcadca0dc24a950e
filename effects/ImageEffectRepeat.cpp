#include "effects/ImageEffectRepeat.h"

#include <algorithm>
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

void ImageEffectRepeat::drawCopies(IntImage& image, const IntImage& tile,
                                   const std::vector<int32_t>& columns,
                                   const std::vector<int32_t>& rows) {
  if (!image.data || !tile.data || columns.empty() || rows.empty()) return;
  const int64_t width = image.width;
  const int64_t tileW = tile.width;
  const int64_t tileH = tile.height;
  const size_t sampleBytes = image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1;
  const size_t pixelBytes = sampleBytes * static_cast<size_t>(image.channels);
  // Mode 0 composites an RGBA source with the "Standard" row kernels; a source
  // without alpha is opaque and replaces what it covers.
  const bool rgba = image.pixelFormat == IntImage::INT_IMG_RGBA;
  const qb::KernelLevel level = qb::bestKernelLevel();
  const qb::StandardRowRGBA8 row8 = qb::standardRowRGBA8(level);
  const qb::StandardRowRGBA16 row16 = qb::standardRowRGBA16(level);
  const bool depth16 = image.bitDepth == IntImage::INT_IMG_16;

  qb::parallelForRows(image.height, [&](int y) {
    uint8_t* const dstRow = image.data + image.sampleOffset(0, y) * sampleBytes;
    for (const int32_t top : rows) {
      const int64_t r = int64_t(y) - top;
      if (r < 0 || r >= tileH) continue;
      const uint8_t* const srcRow = tile.data + tile.sampleOffset(0, int(r)) * sampleBytes;
      for (const int32_t left : columns) {
        const int64_t x0 = std::max<int64_t>(0, left);
        const int64_t x1 = std::min<int64_t>(width, int64_t(left) + tileW);
        if (x1 <= x0) continue;
        const int n = static_cast<int>(x1 - x0);
        uint8_t* d = dstRow + static_cast<size_t>(x0) * pixelBytes;
        const uint8_t* s = srcRow + static_cast<size_t>(x0 - left) * pixelBytes;
        if (!rgba) {
          std::memcpy(d, s, static_cast<size_t>(n) * pixelBytes);
        } else if (depth16) {
          row16(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), n);
        } else {
          row8(d, s, n);
        }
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
  image->clearAlpha();
  const std::vector<int32_t> columns = copyPositions(b.x, stepX, countX, b.width, image->width);
  const std::vector<int32_t> rows = copyPositions(b.y, stepY, countY, b.height, image->height);
  drawCopies(*image, tile, columns, rows);
}
