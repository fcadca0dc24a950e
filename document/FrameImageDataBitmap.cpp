#include "document/FrameImageDataBitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "document/undo/ImageBufferPool.h"
#include "platform/ParallelFor.h"
#include "std_core/QbAssert.h"

namespace {

// Frees the image, or keeps its buffer in pool for a later take.
void releaseImage(IntImage* image, ImageBufferPool* pool) {
  if (pool) {
    pool->give(image);
  } else {
    delete image;
  }
}

uint64_t nextCompactSerial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

size_t bytesPerPixel(const IntImage& image) {
  return static_cast<size_t>(image.channels) * (image.bitDepth == IntImage::INT_IMG_8 ? 1 : 2);
}

// Sets every pixel of image outside the rectangle x0 .. x1 - 1, y0 .. y1 - 1
// (clipped to the image) to zero on all channels, rows in parallel.
void clearOutside(IntImage& image, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (!image.data || image.width < 1 || image.height < 1) return;
  const int w = image.width;
  const int left = static_cast<int>(std::min<int64_t>(std::max<int64_t>(x0, 0), w));
  const int right = static_cast<int>(std::min<int64_t>(std::max<int64_t>(x1, left), w));
  const int64_t top = std::max<int64_t>(y0, 0), bottom = std::min<int64_t>(y1, image.height);
  const size_t pixel = bytesPerPixel(image);
  qb::parallelForRows(image.height, [&](int y) {
    uint8_t* row = image.data + static_cast<size_t>(y) * static_cast<size_t>(w) * pixel;
    if (y < top || y >= bottom || left >= right) {
      std::memset(row, 0, static_cast<size_t>(w) * pixel);
      return;
    }
    std::memset(row, 0, static_cast<size_t>(left) * pixel);
    std::memset(row + static_cast<size_t>(right) * pixel, 0, static_cast<size_t>(w - right) * pixel);
  });
}

}  // namespace

FrameImageDataBitmap::FrameImageDataBitmap(const IntImage* image) {
  if (!image) return;
  fullImage = new IntImage(*image);
  setBoundsFromScan(*fullImage);
}

FrameImageDataBitmap::~FrameImageDataBitmap() {
  delete fullImage;
  delete compactImage;
}

void FrameImageDataBitmap::setBoundsFromScan(const IntImage& image) {
  // The scan's empty answer (no pixel with alpha, or no pixels at all) is the
  // unknown bounds -1.
  const IntImage::Bounds b = image.getContentBounds();
  if (b.width < 1 || b.height < 1) {
    minX = maxX = minY = maxY = -1;
    return;
  }
  minX = b.x;
  maxX = b.x + b.width - 1;
  minY = b.y;
  maxY = b.y + b.height - 1;
}

void FrameImageDataBitmap::updateContentBounds() {
  if (fullImage) setBoundsFromScan(*fullImage);
}

FrameImageData* FrameImageDataBitmap::clone(bool withContent) const {
  FrameImageDataBitmap* copy = new FrameImageDataBitmap();
  if (fullImage) {
    copy->fullImage = new IntImage(*fullImage);
    if (!withContent) copy->fullImage->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    copy->setBoundsFromScan(*copy->fullImage);
  } else if (compactImage) {
    if (withContent) {
      copy->compactImage = new IntImage(*compactImage);
      copy->compactX = compactX;
      copy->compactY = compactY;
      copy->fullWidth = fullWidth;
      copy->fullHeight = fullHeight;
      copy->compactSerial = nextCompactSerial();
      copy->minX = minX;
      copy->maxX = maxX;
      copy->minY = minY;
      copy->maxY = maxY;
    } else {
      copy->makeEmpty(fullWidth, fullHeight, compactImage->pixelFormat, compactImage->bitDepth);
    }
  }
  return copy;
}

void FrameImageDataBitmap::makeEmpty(int width, int height, int format, int bitDepth) {
  delete compactImage;
  compactImage = new IntImage(1, 1, format, bitDepth);
  compactImage->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  compactX = 0;
  compactY = 0;
  fullWidth = width;
  fullHeight = height;
  compactSerial = nextCompactSerial();
  delete fullImage;
  fullImage = nullptr;
  minX = 0;
  maxX = -1;
  minY = 0;
  maxY = -1;
}

void FrameImageDataBitmap::compact() { compact(nullptr); }

void FrameImageDataBitmap::compact(ImageBufferPool* pool) {
  if (compactImage || !fullImage) return;
  setBoundsFromScan(*fullImage);
  const int w = fullImage->width;
  const int h = fullImage->height;
  if (maxX < 0 || maxY < 0 || w < 1 || h < 1) {
    IntImage* full = fullImage;
    fullImage = nullptr;
    makeEmpty(w, h, full->pixelFormat, full->bitDepth);
    releaseImage(full, pool);
    return;
  }
  if (minX == 0 && maxX >= w - 1 && minY == 0 && maxY >= h - 1) return;
  IntImage* region = new IntImage(maxX - minX + 1, maxY - minY + 1, fullImage->pixelFormat,
                                  fullImage->bitDepth);
  fullImage->copyRegionTo(*region, minX, minY);
  compactImage = region;
  compactSerial = nextCompactSerial();
  compactX = minX;
  compactY = minY;
  fullWidth = w;
  fullHeight = h;
  releaseImage(fullImage, pool);
  fullImage = nullptr;
}

void FrameImageDataBitmap::rebuildFullImage(ImageBufferPool* pool) {
  if (!compactImage) return;
  delete fullImage;
  fullImage = nullptr;
  const int format = compactImage->pixelFormat, depth = compactImage->bitDepth;
  IntImage* rebuilt = nullptr;
  if (pool) {
    // A recycled buffer holds old pixels: everything the paste below does not
    // write is cleared (the paste writes every pixel of the compact
    // rectangle inside the image, in the same format).
    rebuilt = pool->take(fullWidth, fullHeight, format, depth);
    if (compactImage->data) {
      clearOutside(*rebuilt, compactX, compactY, int64_t(compactX) + compactImage->width,
                   int64_t(compactY) + compactImage->height);
    } else {
      clearOutside(*rebuilt, 0, 0, 0, 0);
    }
  } else {
    rebuilt = new IntImage(fullWidth, fullHeight, format, depth);
    rebuilt->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  }
  rebuilt->paste(*compactImage, compactX, compactY);
  fullImage = rebuilt;
  delete compactImage;
  compactImage = nullptr;
  compactSerial = 0;
  compactX = compactY = fullWidth = fullHeight = -1;
}

int FrameImageDataBitmap::alphaAt(int x, int y) const {
  const IntImage* source = fullImage ? fullImage : compactImage;
  if (!source || !source->data) return 0;
  if (!fullImage) {
    // Every pixel of the full image outside the compact rectangle is
    // transparent, and so is every pixel outside the full size. The
    // subtractions are in 64 bits: x may be anywhere in int32.
    if (x < 0 || y < 0 || x >= fullWidth || y >= fullHeight) return 0;
    const int64_t cx = int64_t(x) - compactX;
    const int64_t cy = int64_t(y) - compactY;
    if (cx < 0 || cy < 0 || cx >= source->width || cy >= source->height) return 0;
    x = int(cx);
    y = int(cy);
  } else if (x < 0 || y < 0 || x >= source->width || y >= source->height) {
    return 0;
  }
  if (source->channels == 4 && source->bitDepth == IntImage::INT_IMG_8) {
    return source->data[source->sampleOffset(x, y) + 3];
  }
  uint16_t wide[4];
  source->getPixelWide(x, y, wide);
  return source->bitDepth == IntImage::INT_IMG_8 ? wide[3] >> 8 : wide[3];
}

Float3 FrameImageDataBitmap::getSize() const {
  if (fullImage) return {float(fullImage->width), float(fullImage->height), 0.0f};
  if (compactImage) return {float(fullWidth), float(fullHeight), 0.0f};
  return {};
}

bool FrameImageDataBitmap::hasContent() const {
  return minX >= 0 && maxX >= 0 && minY >= 0 && maxY >= 0;
}

Float3 FrameImageDataBitmap::getContentMax() const {
  if (maxX == -1 || maxY == -1) return {-1.0f, -1.0f, 0.0f};
  return {float(maxX + 1), float(maxY + 1), 0.0f};
}

Float3 FrameImageDataBitmap::getContentMin() const { return {float(minX), float(minY), 0.0f}; }

Float3 FrameImageDataBitmap::getCenter() const {
  const Float3 size = getSize();
  return {size.x * 0.5f, size.y * 0.5f, 0.0f};
}

BitmapDrawPlan FrameImageDataBitmap::drawPlan(int targetWidth, int targetHeight,
                                              const MatrixOld* matrix) const {
  if (compactImage) {
    return BitmapDrawPlan(*compactImage, compactX, compactY, minX, maxX, minY, maxY, targetWidth,
                          targetHeight, matrix);
  }
  static const IntImage kNone;
  return BitmapDrawPlan(fullImage ? *fullImage : kNone, 0, 0, minX, maxX, minY, maxY,
                        targetWidth, targetHeight, matrix);
}

void FrameImageDataBitmap::draw(IntImage* target, const MatrixOld* matrix) const {
  if (!target) return;
  QB_ASSERT(target->pixelFormat == IntImage::INT_IMG_RGBA &&
            target->bitDepth == IntImage::INT_IMG_8);
  drawPlan(target->width, target->height, matrix).drawInto(*target);
}
