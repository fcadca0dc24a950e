#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <thread>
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
// other buffers goes.
//
// Steps that keep their whole copy (an edit that changed nothing, or changes
// reaching all four edges) hold their buffer in the history, so a run of
// them drains the pool. takeAndPrepareNext therefore has the next buffer of
// its shape made ready on a thread of its own (allocated, advised large
// pages, every page touched) whenever it takes the last one held: an edit
// that starts once the preparation is over (tens of milliseconds at most
// for a frame) copies into warm memory instead of waiting for the system to
// clear pages. At most one buffer is in preparation at a time; it joins the
// pool only when the pool holds none of its shape by then, and a take that
// finds none held claims the one in preparation (the preparation stops
// touching within one large page; what it left untouched is faulted by the
// taker's own writes).
//
// Memory bound: kMaxBuffers buffers held plus the one in preparation, each
// up to the largest image ever given or prepared (one stale large buffer may
// stay held after the frames shrink, until the pool is destroyed). A
// prepared buffer counts among the kMaxBuffers once it joins. The
// destructor stops a preparation in progress and waits for its thread: the
// buffer in preparation is freed, never left behind.
//
// Safe to use from several threads at once: opening a project decodes its
// frames on several threads, each into a buffer of the document's pool, and
// saving builds its raw images likewise in a pool of the writer's own.
class ImageBufferPool {
 public:
  static constexpr int kMaxBuffers = 3;
  // Buffers smaller than this are never prepared ahead: their fresh pages
  // cost less than starting a thread.
  static constexpr size_t kLeastPreparedBytes = size_t(256) << 10;

  // Room for every buffer the pool may hold, so that keeping one never
  // allocates (the preparation thread keeps its buffer too).
  ImageBufferPool() { held_.reserve(kMaxBuffers); }
  ImageBufferPool(const ImageBufferPool&) = delete;
  ImageBufferPool& operator=(const ImageBufferPool&) = delete;
  ~ImageBufferPool();

  // An image of that shape (pixels not cleared), recycled when one is held,
  // else the one in preparation when it has that shape, else new. The caller
  // owns it.
  IntImage* take(int width, int height, int pixelFormat, int bitDepth);
  // take, then, when no buffer of that shape remains held and none is in
  // preparation, a buffer of that shape prepared for the next take off the
  // caller's path (nothing for buffers under kLeastPreparedBytes).
  IntImage* takeAndPrepareNext(int width, int height, int pixelFormat, int bitDepth);
  // Keeps the image for a later take (when the pool is full, the oldest held
  // image other than the largest of the held and given ones is deleted);
  // null is ignored.
  void give(IntImage* image);
  int heldCount() const;
  // Takes that found no buffer of their shape ready: new memory, or a
  // buffer claimed while its preparation was still running.
  int64_t unreadyTakes() const { return unreadyTakes_.load(std::memory_order_relaxed); }
  // Returns once no preparation is running (what it prepared has joined the
  // pool or was freed).
  void waitForPreparation();

 private:
  struct Shape {
    int width, height, pixelFormat, bitDepth;
    bool of(const IntImage& image) const {
      return image.width == width && image.height == height &&
             image.pixelFormat == pixelFormat && image.bitDepth == bitDepth;
    }
    bool operator==(const Shape& o) const {
      return width == o.width && height == o.height && pixelFormat == o.pixelFormat &&
             bitDepth == o.bitDepth;
    }
  };

  // The newest held image of the shape, removed from held_, or null. Caller
  // holds mutex_.
  IntImage* removeHeldLocked(const Shape& shape);
  // Whether held_ holds an image of the shape. Caller holds mutex_.
  bool holdsLocked(const Shape& shape) const;
  // Adds image to held_ under the bound; returns the image dropped for it
  // (to be deleted outside the lock) or null. Caller holds mutex_.
  IntImage* keepLocked(IntImage* image);
  // The preparation thread's body.
  void prepare(Shape shape);

  mutable std::mutex mutex_;     // guards every member below but the atomics
  std::vector<IntImage*> held_;  // oldest first
  std::condition_variable preparationDone_;
  std::thread preparer_;         // the last preparation's thread (joined before the next)
  bool preparing_ = false;       // a preparation runs (until it has handed over its buffer)
  Shape preparingShape_{};
  bool claimed_ = false;         // a taker waits for the buffer in preparation
  IntImage* handed_ = nullptr;   // the claimed buffer, once handed over
  bool closing_ = false;         // the destructor runs
  std::atomic<bool> stopTouching_{false};  // claimed or closing: stop touching pages
  std::atomic<int64_t> unreadyTakes_{0};
};
