#include "document/undo/ImageBufferPool.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/SystemMemory.h"

namespace {

size_t bufferBytes(const IntImage& image) {
  return image.sampleOffset(0, image.height) * (image.bitDepth == IntImage::INT_IMG_16 ? 2 : 1);
}

size_t bufferBytes(int width, int height, int pixelFormat, int bitDepth) {
  const size_t channels = pixelFormat == IntImage::INT_IMG_RGBA   ? 4
                          : pixelFormat == IntImage::INT_IMG_MONO ? 1
                                                                  : 3;
  return size_t(width) * size_t(height) * channels * (bitDepth == IntImage::INT_IMG_16 ? 2 : 1);
}

// New memory for an image of that shape, asked to be backed by large pages:
// its taker fills it at once (a copy or a cleared frame), and a large page
// spares a page fault every 4 KiB of it. Null when it cannot be had.
IntImage* newBuffer(int width, int height, int pixelFormat, int bitDepth) {
  IntImage* image = nullptr;
  try {
    image = new IntImage(width, height, pixelFormat, bitDepth);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (image->data) qb::adviseLargePages(image->data, bufferBytes(*image));
  return image;
}

}  // namespace

ImageBufferPool::~ImageBufferPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    stopTouching_.store(true, std::memory_order_relaxed);
  }
  // The preparation frees its own buffer once it sees closing_.
  if (preparer_.joinable()) preparer_.join();
  for (IntImage* image : held_) delete image;
}

IntImage* ImageBufferPool::removeHeldLocked(const Shape& shape) {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    IntImage* image = *it;
    if (shape.of(*image)) {
      held_.erase(std::next(it).base());
      return image;
    }
  }
  return nullptr;
}

bool ImageBufferPool::holdsLocked(const Shape& shape) const {
  return std::any_of(held_.begin(), held_.end(),
                     [&](const IntImage* held) { return shape.of(*held); });
}

IntImage* ImageBufferPool::take(int width, int height, int pixelFormat, int bitDepth) {
  const Shape shape{width, height, pixelFormat, bitDepth};
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (IntImage* held = removeHeldLocked(shape)) return held;
    unreadyTakes_.fetch_add(1, std::memory_order_relaxed);
    if (preparing_ && !claimed_ && preparingShape_ == shape) {
      // The buffer in preparation has had a head start on new memory: claim
      // it. Its thread stops touching within one large page and hands it
      // over; the wait is short.
      claimed_ = true;
      stopTouching_.store(true, std::memory_order_relaxed);
      preparationDone_.wait(lock, [this] { return !preparing_; });
      IntImage* handed = handed_;
      handed_ = nullptr;
      claimed_ = false;
      if (handed) return handed;
    }
  }
  // Allocated outside the lock: a frame-size buffer takes a while.
  IntImage* image = newBuffer(width, height, pixelFormat, bitDepth);
  if (!image) throw std::bad_alloc();
  return image;
}

IntImage* ImageBufferPool::takeAndPrepareNext(int width, int height, int pixelFormat,
                                              int bitDepth) {
  IntImage* image = take(width, height, pixelFormat, bitDepth);
  if (bufferBytes(width, height, pixelFormat, bitDepth) < kLeastPreparedBytes) return image;
  const Shape shape{width, height, pixelFormat, bitDepth};
  const std::lock_guard<std::mutex> lock(mutex_);
  // claimed_: a taker has yet to collect the last preparation's buffer.
  if (closing_ || preparing_ || claimed_ || holdsLocked(shape)) return image;
  // The last preparation has passed its final locked step (preparing_ is
  // false): joining only waits for its thread to return.
  if (preparer_.joinable()) preparer_.join();
  preparing_ = true;
  preparingShape_ = shape;
  stopTouching_.store(false, std::memory_order_relaxed);
  try {
    preparer_ = std::thread([this, shape] { prepare(shape); });
  } catch (const std::system_error&) {
    preparing_ = false;  // no thread to be had: the next take gets new memory
  }
  return image;
}

void ImageBufferPool::prepare(Shape shape) {
  IntImage* image = newBuffer(shape.width, shape.height, shape.pixelFormat, shape.bitDepth);
  if (image && image->data) {
    // One write a 4 KiB page has the system back every page now; a look at
    // the stop flag every large page (2 MiB) lets a claim or the destructor
    // end the touching soon.
    const size_t bytes = bufferBytes(*image);
    constexpr size_t kPage = 4096, kBlock = size_t(2) << 20;
    for (size_t block = 0; block < bytes; block += kBlock) {
      if (stopTouching_.load(std::memory_order_relaxed)) break;
      const size_t end = std::min(bytes, block + kBlock);
      for (size_t at = block; at < end; at += kPage) image->data[at] = 0;
    }
  }
  IntImage* unused = nullptr;
  IntImage* dropped = nullptr;
  bool handedOver = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_) {
      handed_ = image;
      handedOver = true;
      preparing_ = false;
    } else {
      if (closing_ || holdsLocked(shape) || !image || !image->data) {
        unused = image;  // not needed (or not had) after all
      } else {
        dropped = keepLocked(image);
      }
    }
  }
  if (!handedOver) {
    // Freed before the preparation counts as over, so that the start of the
    // next one (which joins this thread) never waits for a free. A take
    // claiming meanwhile is handed nothing and gets new memory.
    delete unused;
    delete dropped;
    const std::lock_guard<std::mutex> lock(mutex_);
    preparing_ = false;
  }
  preparationDone_.notify_all();
}

void ImageBufferPool::waitForPreparation() {
  std::unique_lock<std::mutex> lock(mutex_);
  preparationDone_.wait(lock, [this] { return !preparing_; });
}

IntImage* ImageBufferPool::keepLocked(IntImage* image) {
  static_assert(kMaxBuffers >= 2, "the largest buffer and one other");
  IntImage* dropped = nullptr;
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
  return dropped;
}

void ImageBufferPool::give(IntImage* image) {
  if (!image) return;
  if (!image->data) {
    delete image;
    return;
  }
  IntImage* dropped = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    dropped = keepLocked(image);
  }
  delete dropped;  // freed outside the lock too
}

int ImageBufferPool::heldCount() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(held_.size());
}
