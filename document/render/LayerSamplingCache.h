#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/render/BitmapDrawPlan.h"
#include "document/render/RenderRegion.h"
#include "std_core/IntImage.h"
#include "std_core/MatrixOld.h"

class FrameImageDataBitmap;

// What drawing a bitmap frame image into an output of a reduced size
// samples, kept between renders of the same document (the renderer of a
// pixelized document samples every layer at the pixelized size; a render in
// which one layer changed then samples that layer alone).
//
// A sampling holds, for the plan's rectangle, every pixel as
// BitmapDrawPlan::sampleRows gives it with `all` (the source pixel, or alpha
// 0 where nothing is sampled). It depends only on the pixels of the frame
// image, its content bounds, the draw matrix and the output size, and is
// kept for compact frame images only: their pixels never change (writing
// needs the full state), and each compact state carries a serial no other
// compact state ever gets (FrameImageDataBitmap::compactSerial). A full image
// can change under any tool at any time, so it is sampled anew every render.
//
// Memory: at most kMaxBytes of samplings; past it the ones used longest ago
// go first, and a sampling that would not fit besides those of the render in
// progress is not kept (the layer is sampled as without the cache). A
// sampling unused for kIdleRenders renders (its layer deleted, hidden, moved
// to another frame or image) is released.
class LayerSamplingCache {
 public:
  static constexpr size_t kMaxBytes = size_t(64) << 20;
  static constexpr uint64_t kIdleRenders = 32;

  struct Tag {
    uint64_t serial = 0;
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    int32_t outWidth = 0, outHeight = 0;
    MatrixOld matrix;
    bool operator==(const Tag& o) const;
  };
  struct Sampling {
    Tag tag;
    PixelRect rect;  // the plan's columns and rows, half-open
    IntImage pixels;  // rect's size, RGBA 8-bit
    uint64_t lastUse = 0;
    const uint8_t* row(int y) const {
      return pixels.data + pixels.sampleOffset(0, y - rect.y0);
    }
  };

  // The tag of the bitmap drawn through drawMatrix into an output of that
  // size, or false when it cannot be kept (not compact).
  static bool tagOf(const FrameImageDataBitmap& bitmap, const MatrixOld& drawMatrix,
                    int outWidth, int outHeight, Tag* tag);

  void beginRender() { ++renders_; }
  // The kept sampling for tag, or null.
  const Sampling* find(const Tag& tag);
  // Samples the whole plan (not empty) for tag and keeps it; null when it
  // does not fit the bound.
  const Sampling* keep(const Tag& tag, const BitmapDrawPlan& plan);
  // Releases idle samplings.
  void endRender();
  void clear();
  size_t bytes() const { return bytes_; }
  int count() const { return static_cast<int>(kept_.size()); }

 private:
  std::vector<std::unique_ptr<Sampling>> kept_;
  size_t bytes_ = 0;
  uint64_t renders_ = 0;

  void release(size_t index);
};
