/*
 * Keeps one bitmap frame either as a document-size full image or as a compact crop of its
 * non-transparent rectangle plus the full size, and moves between the two. compact() crops the
 * full image and hands its buffer to an optional pool; rebuildFullImage() takes a buffer back and
 * fills it through writeFullImageInto(). Drawing, alpha lookups and the visible-pixel test read
 * whichever image is held, so nothing has to be rebuilt. The content bounds are in full-image
 * coordinates in both states, and each new compact state gets a fresh serial.
 */
#include "document/FrameImageDataBitmap.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "document/undo/ImageBufferPool.h"
#include "platform/ParallelFor.h"
#include "platform/SystemMemory.h"
#include "std_core/ContentBounds.h"
#include "std_core/QbAssert.h"

namespace {

// Frees the image, or keeps its buffer in pool for a later take.
void releaseImage(IntImage* image, ImageBufferPool* pool) {
  // Without a pool the buffer is freed; the pool takes over ownership of the image it is given.
  if (pool) {
    pool->give(image);
  } else {
    delete image;
  }
}

uint64_t nextCompactSerial() {
  static std::atomic<uint64_t> last{0};
  // Pre-increment means the first serial is 1, so 0 stays free to mark a frame that is not
  // compact.
  return ++last;
}

size_t bytesPerPixel(const IntImage& image) {
  // One byte per channel at 8 bits, two at any other depth; RGBA 8-bit gives 4.
  return static_cast<size_t>(image.channels) * (image.bitDepth == IntImage::INT_IMG_8 ? 1 : 2);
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
  // Bounds are inclusive: a scan at x = 2 with width 5 gives minX 2, maxX 6.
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
    // The copy keeps the size, format and depth but has no visible pixel, so the scan below sets
    // its bounds to -1.
    if (!withContent) copy->fullImage->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    copy->setBoundsFromScan(*copy->fullImage);
  } else if (compactImage) {
    if (withContent) {
      copy->compactImage = new IntImage(*compactImage);
      copy->compactX = compactX;
      copy->compactY = compactY;
      copy->fullWidth = fullWidth;
      copy->fullHeight = fullHeight;
      // The copy is its own compact state, so it takes a new serial rather than sharing this
      // one's.
      copy->compactSerial = nextCompactSerial();
      copy->minX = minX;
      copy->maxX = maxX;
      copy->minY = minY;
      copy->maxY = maxY;
    } else {
      // An empty clone of a compact frame becomes the 1 x 1 empty compact state at the same full
      // size.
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
  // maxX and maxY of -1 make hasContent() false and getContentMax() answer -1.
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
  // No visible pixel, or no pixels at all: the frame becomes the empty compact state.
  if (maxX < 0 || maxY < 0 || w < 1 || h < 1) {
    // fullImage is detached first because makeEmpty deletes fullImage; detaching it lets the pool
    // receive the buffer instead.
    IntImage* full = fullImage;
    fullImage = nullptr;
    makeEmpty(w, h, full->pixelFormat, full->bitDepth);
    releaseImage(full, pool);
    return;
  }
  // Content touching all four edges would crop to the whole image, so the frame stays full.
  if (minX == 0 && maxX >= w - 1 && minY == 0 && maxY >= h - 1) return;
  IntImage* region = new IntImage(maxX - minX + 1, maxY - minY + 1, fullImage->pixelFormat,
                                  fullImage->bitDepth);
  // Fresh memory, filled at once and kept: large pages spare a page fault
  // every 4 KiB of it (opening a project compacts every frame it reads).
  if (region->data) {
    qb::adviseLargePages(region->data, size_t(region->width) * size_t(region->height) *
                                           bytesPerPixel(*region));
  }
  fullImage->copyRegionTo(*region, minX, minY);
  compactImage = region;
  compactSerial = nextCompactSerial();
  compactX = minX;
  compactY = minY;
  fullWidth = w;
  fullHeight = h;
  // The full image is released only after copyRegionTo has read from it.
  releaseImage(fullImage, pool);
  fullImage = nullptr;
}

void FrameImageDataBitmap::rebuildFullImage(ImageBufferPool* pool) {
  if (!compactImage) return;
  delete fullImage;
  // Clearing fullImage first makes writeFullImageInto read compactImage and use fullWidth and
  // fullHeight.
  fullImage = nullptr;
  const int format = compactImage->pixelFormat, depth = compactImage->bitDepth;
  // A recycled buffer holds old pixels and a fresh one holds none that count:
  // the write below sets every pixel.
  IntImage* rebuilt = pool ? pool->take(fullWidth, fullHeight, format, depth)
                           : new IntImage(fullWidth, fullHeight, format, depth);
  writeFullImageInto(*rebuilt, 0);
  fullImage = rebuilt;
  delete compactImage;
  compactImage = nullptr;
  // Back to the full-state markers; the content bounds stay as they were.
  compactSerial = 0;
  compactX = compactY = fullWidth = fullHeight = -1;
}

void FrameImageDataBitmap::writeFullImageInto(IntImage& target, int top) const {
  const IntImage* source = fullImage ? fullImage : compactImage;
  if (!source) return;
  const int w = fullImage ? fullImage->width : fullWidth;
  const int h = fullImage ? fullImage->height : fullHeight;
  QB_ASSERT(target.width == w && target.pixelFormat == source->pixelFormat &&
            target.bitDepth == source->bitDepth && top >= 0 &&
            int64_t(top) + std::max(h, 0) <= target.height);
  // With no target buffer or an empty size, nothing is written.
  if (!target.data || w < 1 || h < 1) return;
  // The part of the held image inside the full image, in full-image
  // coordinates (64 bits: the compact position may be anywhere in int32).
  const int64_t sx = fullImage ? 0 : compactX;
  const int64_t sy = fullImage ? 0 : compactY;
  const int64_t left = std::min<int64_t>(std::max<int64_t>(sx, 0), w);
  // Example: full width 10, compactX 3, compact width 4 gives left 3 and right 7. With compactX
  // -2, left is 0 and right is 2.
  const int64_t right = std::min<int64_t>(std::max<int64_t>(sx + source->width, left), w);
  const int64_t first = std::min<int64_t>(std::max<int64_t>(sy, 0), h);
  const int64_t end = std::min<int64_t>(std::max<int64_t>(sy + source->height, first), h);
  // When the held image has no pixels inside the full image, every row is cleared.
  const bool inside = source->data && left < right && first < end;
  const size_t pixel = bytesPerPixel(target);
  const size_t rowBytes = size_t(w) * pixel;
  const size_t sourceRowBytes = size_t(source->width) * pixel;
  qb::parallelForRows(h, [&](int y) {
    uint8_t* row = target.data + (size_t(top) + size_t(y)) * rowBytes;
    if (!inside || y < first || y >= end) {
      std::memset(row, 0, rowBytes);
      return;
    }
    // left - sx skips the compact columns left of column 0; with compactX -2 the copy starts 2
    // pixels into the source row.
    const uint8_t* from = source->data + size_t(y - sy) * sourceRowBytes + size_t(left - sx) * pixel;
    std::memset(row, 0, size_t(left) * pixel);
    std::memcpy(row + size_t(left) * pixel, from, size_t(right - left) * pixel);
    // The three writes cover columns 0 .. left-1, left .. right-1 and right .. w-1, so each byte
    // of the row is written exactly once.
    std::memset(row + size_t(right) * pixel, 0, size_t(w - right) * pixel);
  });
}

bool FrameImageDataBitmap::hasVisiblePixel() const {
  // A full image answers by a fresh scan, not by the stored bounds.
  if (fullImage) return fullImage->getContentBounds().width > 0;
  if (!compactImage) return false;
  if (fullWidth < 1 || fullHeight < 1) return false;
  // Formats without alpha are all visible, as the content scan of the
  // rebuilt image says; otherwise only the part inside the full image counts.
  if (compactImage->channels != 4) return true;
  // The full image's rectangle in compact-image coordinates: its origin lies at (-compactX,
  // -compactY).
  const IntImage::Bounds inside{-compactX, -compactY, fullWidth, fullHeight};
  return getContentBoundsIn(*compactImage, inside).width > 0;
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
    // Fast path: the fourth byte of an RGBA 8-bit pixel is its alpha.
    return source->data[source->sampleOffset(x, y) + 3];
  }
  uint16_t wide[4];
  source->getPixelWide(x, y, wide);
  // At 8 bits the wide sample is shifted back to the 8-bit range; other depths return it as read.
  return source->bitDepth == IntImage::INT_IMG_8 ? wide[3] >> 8 : wide[3];
}

Float3 FrameImageDataBitmap::getSize() const {
  if (fullImage) return {float(fullImage->width), float(fullImage->height), 0.0f};
  // A compact frame answers its full size, not the crop's size.
  if (compactImage) return {float(fullWidth), float(fullHeight), 0.0f};
  return {};
}

bool FrameImageDataBitmap::hasContent() const {
  return minX >= 0 && maxX >= 0 && minY >= 0 && maxY >= 0;
}

Float3 FrameImageDataBitmap::getContentMax() const {
  if (maxX == -1 || maxY == -1) return {-1.0f, -1.0f, 0.0f};
  // Exclusive upper corner: maxX 6 gives 7.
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
  // A blank frame passes a static empty image, so the plan always has an image to refer to.
  static const IntImage kNone;
  return BitmapDrawPlan(fullImage ? *fullImage : kNone, 0, 0, minX, maxX, minY, maxY,
                        targetWidth, targetHeight, matrix);
}

void FrameImageDataBitmap::draw(IntImage* target, const MatrixOld* matrix) const {
  if (!target) return;
  QB_ASSERT(target->pixelFormat == IntImage::INT_IMG_RGBA &&
            target->bitDepth == IntImage::INT_IMG_8);
  // Both states draw through the same plan; a compact image is placed at its compact offset.
  drawPlan(target->width, target->height, matrix).drawInto(*target);
}
