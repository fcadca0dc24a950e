#pragma once

#include <iterator>
#include <mutex>
#include <vector>

#include "std_core/IntImage.h"

// A few pixel buffers kept for reuse. A pixel edit copies its whole frame
// when it starts; taking that copy into a buffer that has been touched
// before costs a warm copy, where fresh memory first costs its page faults
// (a fraction of a second for a 64 MiB frame). Finished and destroyed undo
// steps hand their buffers back here, and so do compacted frame images.
//
// Destroyed undo steps hand back many small rectangles; the largest buffer
// held (normally the frame-size one the next edit needs) is never the one
// dropped to make room for them: when the pool is full, the oldest of the
// other buffers goes. Memory bound: kMaxBuffers buffers, the largest of them
// up to the largest image ever given (one stale large buffer may stay held
// after the frames shrink, until the pool is destroyed).
//
// Safe to use from several threads at once: saving a project rebuilds its
// compact frames on several threads, each taking from the document's pool.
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
  // Keeps the image for a later take (when the pool is full, the oldest held
  // image other than the largest of the held and given ones is deleted);
  // null is ignored.
  void give(IntImage* image);
  int heldCount() const;

 private:
  mutable std::mutex mutex_;     // guards held_
  std::vector<IntImage*> held_;  // oldest first
};
