#pragma once

#include <iterator>
#include <vector>

#include "std_core/IntImage.h"

// A few pixel buffers kept for reuse. A pixel edit copies its whole frame
// when it starts; taking that copy into a buffer that has been touched
// before costs a warm copy, where fresh memory first costs its page faults
// (a fraction of a second for a 64 MiB frame). Finished and destroyed undo
// steps hand their buffers back here.
class ImageBufferPool {
 public:
  static constexpr int kMaxBuffers = 3;

  ImageBufferPool() = default;
  ImageBufferPool(const ImageBufferPool&) = delete;
  ImageBufferPool& operator=(const ImageBufferPool&) = delete;
  ~ImageBufferPool();

  // An image of that shape (pixels not cleared), recycled when one is held,
  // else new. The caller owns it.
  IntImage* take(int width, int height, int pixelFormat, int bitDepth);
  // Keeps the image for a later take (the oldest held one goes when the pool
  // is full); null is ignored.
  void give(IntImage* image);
  int heldCount() const { return static_cast<int>(held_.size()); }

 private:
  std::vector<IntImage*> held_;
};
