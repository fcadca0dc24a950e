#include "document/FrameImageDataBitmap.h"

#include "std_core/QbAssert.h"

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
  delete fullImage;
  fullImage = nullptr;
  minX = 0;
  maxX = -1;
  minY = 0;
  maxY = -1;
}

void FrameImageDataBitmap::compact() {
  if (compactImage || !fullImage) return;
  setBoundsFromScan(*fullImage);
  const int w = fullImage->width;
  const int h = fullImage->height;
  if (maxX < 0 || maxY < 0 || w < 1 || h < 1) {
    makeEmpty(w, h, fullImage->pixelFormat, fullImage->bitDepth);
    return;
  }
  if (minX == 0 && maxX >= w - 1 && minY == 0 && maxY >= h - 1) return;
  IntImage* region = new IntImage(maxX - minX + 1, maxY - minY + 1, fullImage->pixelFormat,
                                  fullImage->bitDepth);
  fullImage->copyRegionTo(*region, minX, minY);
  compactImage = region;
  compactX = minX;
  compactY = minY;
  fullWidth = w;
  fullHeight = h;
  delete fullImage;
  fullImage = nullptr;
}

void FrameImageDataBitmap::rebuildFullImage() {
  if (!compactImage) return;
  delete fullImage;
  fullImage = nullptr;
  IntImage* rebuilt =
      new IntImage(fullWidth, fullHeight, compactImage->pixelFormat, compactImage->bitDepth);
  rebuilt->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  rebuilt->paste(*compactImage, compactX, compactY);
  fullImage = rebuilt;
  delete compactImage;
  compactImage = nullptr;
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
