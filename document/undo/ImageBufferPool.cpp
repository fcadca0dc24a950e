#include "document/undo/ImageBufferPool.h"

ImageBufferPool::~ImageBufferPool() {
  for (IntImage* image : held_) delete image;
}

IntImage* ImageBufferPool::take(int width, int height, int pixelFormat, int bitDepth) {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    IntImage* image = *it;
    if (image->width == width && image->height == height && image->pixelFormat == pixelFormat &&
        image->bitDepth == bitDepth) {
      held_.erase(std::next(it).base());
      return image;
    }
  }
  return new IntImage(width, height, pixelFormat, bitDepth);
}

void ImageBufferPool::give(IntImage* image) {
  if (!image) return;
  if (!image->data) {
    delete image;
    return;
  }
  if (static_cast<int>(held_.size()) >= kMaxBuffers) {
    delete held_.front();
    held_.erase(held_.begin());
  }
  held_.push_back(image);
}
