#include "document/undo/ImageBufferPool.h"

#include "platform/SystemMemory.h"

namespace {

size_t bufferBytes(const IntImage& image) {
  return image.sampleOffset(0, image.height) * (image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1);
}

}  // namespace

ImageBufferPool::~ImageBufferPool() {
  for (IntImage* image : held_) delete image;
}

IntImage* ImageBufferPool::take(int width, int height, int pixelFormat, int bitDepth) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
      IntImage* image = *it;
      if (image->width == width && image->height == height &&
          image->pixelFormat == pixelFormat && image->bitDepth == bitDepth) {
        held_.erase(std::next(it).base());
        return image;
      }
    }
  }
  // Allocated outside the lock: a frame-size buffer takes a while. Its
  // taker fills it at once (a copy or a cleared frame): large pages spare a
  // page fault every 4 KiB of it.
  IntImage* image = new IntImage(width, height, pixelFormat, bitDepth);
  if (image->data) qb::adviseLargePages(image->data, bufferBytes(*image));
  return image;
}

void ImageBufferPool::give(IntImage* image) {
  if (!image) return;
  if (!image->data) {
    delete image;
    return;
  }
  static_assert(kMaxBuffers >= 2, "the largest buffer and one other");
  IntImage* dropped = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (static_cast<int>(held_.size()) >= kMaxBuffers) {
      // The largest held buffer (the newest of equals) stays unless the given
      // one is larger still; the oldest of the others goes (the given one is
      // the newest, so never that one).
      size_t largest = 0;
      for (size_t i = 1; i < held_.size(); ++i) {
        if (bufferBytes(*held_[i]) >= bufferBytes(*held_[largest])) largest = i;
      }
      if (bufferBytes(*image) > bufferBytes(*held_[largest])) largest = held_.size();
      auto victim = held_.begin() + (largest == 0 ? 1 : 0);
      dropped = *victim;
      held_.erase(victim);
    }
    held_.push_back(image);
  }
  delete dropped;  // freed outside the lock too
}

int ImageBufferPool::heldCount() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(held_.size());
}
