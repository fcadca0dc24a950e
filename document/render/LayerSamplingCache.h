#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/render/BitmapDrawPlan.h"
#include "document/render/RenderRegion.h"
#include "std_core/CompositeKernels.h"
#include "std_core/MatrixOld.h"

class FrameImageDataBitmap;

// What drawing a bitmap frame image into an output of a reduced size
// samples, kept between renders of the same document (the renderer of a
// pixelized document samples every layer at the pixelized size; a render in
// which one layer changed then samples that layer alone).
//
// A sampling holds, for the plan's rectangle, every pixel as
// BitmapDrawPlan::sampleRows gives it with `all` (the source pixel, or alpha
// 0 where nothing is sampled); a finished one holds them as finishLeafRow
// leaves them without opacity or mask (what a childless layer of opacity 1
// hands its parent), so that the renderer composites its rows as they are.
// It depends only on the pixels of the frame image, its content bounds, the
// draw matrix and the output size, and is kept for compact frame images
// only: their pixels never change (writing needs the full state), and each
// compact state carries a serial no other compact state ever gets
// (FrameImageDataBitmap::compactSerial). A full image can change under any
// tool at any time, so it is sampled anew every render.
//
// Memory: at most kMaxBytes of buffers, kept samplings and spare buffers
// together; past it the spare buffers go first, then the samplings used
// longest ago, and a sampling that would not fit besides those of the render
// in progress is not kept (the layer is sampled as without the cache). A
// sampling unused for kIdleRenders renders (its layer deleted, hidden, moved
// to another frame or image) is released. A released sampling's buffer is
// kept as a spare for kIdleRenders renders, and a new sampling that fits in
// it samples into it (warm memory, no page faults: a render after a frame
// change or a new pixelized size samples every layer again). Besides, each
// thread that samples a finished sampling keeps a list of (w / 8 + 1) ints,
// w the width of the widest one it sampled (the steps its finish computes).
class LayerSamplingCache {
 public:
  static constexpr size_t kMaxBytes = size_t(64) << 20;
  static constexpr uint64_t kIdleRenders = 32;

  struct Tag {
    uint64_t serial = 0;
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    int32_t outWidth = 0, outHeight = 0;
    MatrixOld matrix;
    bool finished = false;
    bool operator==(const Tag& o) const;
  };
  struct Buffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    uint64_t lastUse = 0;
  };
  struct Sampling {
    Tag tag;
    PixelRect rect;  // the plan's columns and rows, half-open
    Buffer pixels;   // rect's rows, RGBA 8-bit, (x1 - x0) x 4 bytes apart
    const uint8_t* row(int y) const {
      return pixels.bytes.get() + size_t(y - rect.y0) * size_t(rect.x1 - rect.x0) * 4;
    }
    uint8_t* row(int y) {
      return pixels.bytes.get() + size_t(y - rect.y0) * size_t(rect.x1 - rect.x0) * 4;
    }
  };

  // The tag of the bitmap drawn through drawMatrix into an output of that
  // size, finished or not, or false when it cannot be kept (not compact).
  static bool tagOf(const FrameImageDataBitmap& bitmap, const MatrixOld& drawMatrix,
                    int outWidth, int outHeight, bool finished, Tag* tag);

  void beginRender() { ++renders_; }
  // The kept sampling for tag, or null.
  const Sampling* find(const Tag& tag);
  // Samples the whole plan (not empty) for tag, finished with the kernels of
  // level when the tag asks, and keeps it; null when it does not fit the
  // bound.
  const Sampling* keep(const Tag& tag, const BitmapDrawPlan& plan, qb::KernelLevel level);
  // keep() without the sampling: the buffer for the whole plan is taken and
  // kept, and the caller writes every row with sampleBand (a renderer that
  // samples each band just before compositing it) before anything reads it;
  // null when it does not fit the bound.
  Sampling* reserve(const Tag& tag, const BitmapDrawPlan& plan);
  // Rows rBegin .. rEnd - 1 of the plan sampled into s, finished when its
  // tag asks (bands of rows may be sampled in parallel). Where the sampling
  // kernels list the steps holding partly transparent pixels
  // (BitmapDrawPlan::sampleRowAllListed), the finish computes those alone.
  static void sampleBand(Sampling& s, const BitmapDrawPlan& plan, qb::KernelLevel level,
                         int rBegin, int rEnd);
  // Releases idle samplings and frees idle spare buffers.
  void endRender();
  // Releases every sampling (their buffers stay as spares).
  void clear();
  // Frees every buffer.
  void freeAll();
  // Bytes of the kept samplings' buffers, and of the spare ones.
  size_t bytes() const { return bytes_; }
  size_t spareBytes() const { return spareBytes_; }
  int count() const { return static_cast<int>(kept_.size()); }

 private:
  std::vector<std::unique_ptr<Sampling>> kept_;
  std::vector<Buffer> spare_;
  size_t bytes_ = 0, spareBytes_ = 0;
  uint64_t renders_ = 0;

  void release(size_t index);
  // A buffer of at least need bytes: the smallest spare one that holds them
  // (not more than twice as large), else a new one once there is room; an
  // empty buffer when there is none.
  Buffer takeBuffer(size_t need);
};
