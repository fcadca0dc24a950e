#include "document/undo/TouchedTileCopy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/undo/DifferingSpan.h"
#include "platform/ParallelFor.h"
#include "std_core/BoundsIntersection.h"

namespace {

// Below this many tiles a pass runs on the calling thread: a press's few
// tiles cost less than waking the pool.
constexpr int kLeastParallelTiles = 16;

template <typename Body>
void forEachTile(int count, Body&& body) {
  if (count < kLeastParallelTiles) {
    for (int k = 0; k < count; ++k) body(k);
  } else {
    qb::parallelForRows(count, body);
  }
}

}  // namespace

IntImage::Bounds TouchedTileCopy::tileBox(int32_t column, int32_t row) const {
  const int32_t x = column * kTileSide, y = row * kTileSide;
  return {x, y, std::min(kTileSide, width_ - x), std::min(kTileSide, height_ - y)};
}

const uint8_t* TouchedTileCopy::tilePixel(const Tile& tile, int x, int y) const {
  const IntImage::Bounds box = tileBox(tile.column, tile.row);
  return tile.pixels.get() +
         (size_t(y - box.y) * size_t(box.width) + size_t(x - box.x)) * pixelBytes_;
}

const uint8_t* TouchedTileCopy::imagePixel(const IntImage& image, int x, int y) const {
  return image.data + size_t(image.sampleOffset(x, y)) * (pixelBytes_ / size_t(channels_));
}

bool TouchedTileCopy::fits(const IntImage& image) const {
  return !spoilt_ && !tiles_.empty() && image.data && image.width == width_ &&
         image.height == height_ && image.pixelFormat == pixelFormat_ &&
         image.bitDepth == bitDepth_ && image.channels == channels_;
}

void TouchedTileCopy::keep(const IntImage& image, const IntImage::Bounds& box) {
  if (spoilt_ || !image.data) return;
  if (slots_.empty()) {
    width_ = image.width;
    height_ = image.height;
    pixelFormat_ = image.pixelFormat;
    bitDepth_ = image.bitDepth;
    channels_ = image.channels;
    pixelBytes_ = size_t(channels_) * (bitDepth_ == IntImage::INT_IMG_16 ? 2 : 1);
    columns_ = (width_ + kTileSide - 1) / kTileSide;
    rows_ = (height_ + kTileSide - 1) / kTileSide;
    slots_.assign(size_t(columns_) * size_t(rows_), -1);
  } else if (image.width != width_ || image.height != height_ ||
             image.pixelFormat != pixelFormat_ || image.bitDepth != bitDepth_ ||
             image.channels != channels_) {
    spoilt_ = true;
    return;
  }
  const IntImage::Bounds area = qb::intersectBounds(box, {0, 0, width_, height_});
  if (area.width <= 0) return;

  // The new tiles are listed (and their memory taken) here, then filled.
  const size_t first = tiles_.size();
  for (int32_t row = area.y / kTileSide; row <= (area.y + area.height - 1) / kTileSide; ++row) {
    for (int32_t column = area.x / kTileSide; column <= (area.x + area.width - 1) / kTileSide;
         ++column) {
      int32_t& slot = slots_[size_t(row) * size_t(columns_) + size_t(column)];
      if (slot >= 0) continue;
      const IntImage::Bounds t = tileBox(column, row);
      const size_t bytes = size_t(t.width) * size_t(t.height) * pixelBytes_;
      std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]);
      tiles_.push_back({column, row, std::move(pixels)});
      slot = int32_t(tiles_.size() - 1);
    }
  }
  forEachTile(int(tiles_.size() - first), [&](int k) {
    const Tile& tile = tiles_[first + size_t(k)];
    const IntImage::Bounds t = tileBox(tile.column, tile.row);
    const size_t rowBytes = size_t(t.width) * pixelBytes_;
    uint8_t* to = tile.pixels.get();
    for (int32_t y = t.y; y < t.y + t.height; ++y, to += rowBytes)
      std::memcpy(to, imagePixel(image, t.x, y), rowBytes);
  });
}

IntImage::Bounds TouchedTileCopy::changedBox(const IntImage& image) const {
  // Per tile, the first and last changed column and row (-1: unchanged).
  struct Change {
    int32_t x0 = -1, x1 = -1, y0 = -1, y1 = -1;
  };
  std::vector<Change> changes(tiles_.size());
  forEachTile(int(tiles_.size()), [&](int k) {
    const Tile& tile = tiles_[size_t(k)];
    const IntImage::Bounds t = tileBox(tile.column, tile.row);
    const size_t rowBytes = size_t(t.width) * pixelBytes_;
    Change& c = changes[size_t(k)];
    for (int32_t y = t.y; y < t.y + t.height; ++y) {
      size_t first = 0, last = 0;
      if (!differingSpan(imagePixel(image, t.x, y), tilePixel(tile, t.x, y), rowBytes, first,
                         last))
        continue;
      const int32_t x0 = t.x + int32_t(first / pixelBytes_), x1 = t.x + int32_t(last / pixelBytes_);
      if (c.y0 < 0) {
        c = {x0, x1, y, y};
      } else {
        c.x0 = std::min(c.x0, x0);
        c.x1 = std::max(c.x1, x1);
        c.y1 = y;
      }
    }
  });
  Change all;
  for (const Change& c : changes) {
    if (c.y0 < 0) continue;
    if (all.y0 < 0) {
      all = c;
      continue;
    }
    all.x0 = std::min(all.x0, c.x0);
    all.x1 = std::max(all.x1, c.x1);
    all.y0 = std::min(all.y0, c.y0);
    all.y1 = std::max(all.y1, c.y1);
  }
  if (all.y0 < 0) return {};
  return {all.x0, all.y0, all.x1 - all.x0 + 1, all.y1 - all.y0 + 1};
}

void TouchedTileCopy::copyBefore(const IntImage& image, const IntImage::Bounds& box,
                                 IntImage& out) const {
  const int32_t firstColumn = box.x / kTileSide;
  const int32_t lastColumn = (box.x + box.width - 1) / kTileSide;
  qb::parallelForRows(box.height, [&](int r) {
    const int32_t y = box.y + r;
    const size_t rowSlots = size_t(y / kTileSide) * size_t(columns_);
    uint8_t* to = out.data + size_t(out.sampleOffset(0, r)) * (pixelBytes_ / size_t(channels_));
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
      const int32_t x0 = std::max(box.x, column * kTileSide);
      const int32_t x1 = std::min(box.x + box.width, (column + 1) * kTileSide);
      const int32_t slot = slots_[rowSlots + size_t(column)];
      const uint8_t* from =
          slot >= 0 ? tilePixel(tiles_[size_t(slot)], x0, y) : imagePixel(image, x0, y);
      const size_t bytes = size_t(x1 - x0) * pixelBytes_;
      std::memcpy(to, from, bytes);
      to += bytes;
    }
  });
}

void TouchedTileCopy::clear() {
  tiles_.clear();
  tiles_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
  spoilt_ = false;
  width_ = height_ = columns_ = rows_ = 0;
}
