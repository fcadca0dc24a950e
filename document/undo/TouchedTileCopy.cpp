/*
 * Holds an image's touched tiles as they were before the writes. keep lists each new tile in
 * slots_ and tiles_, then copies its rows. keepChangedOnly compares each tile with the image,
 * drops the unchanged ones and compacts tiles_. exchange swaps tile rows with image rows. Tile
 * bytes are tightly packed, while image bytes are found through the image's sample offsets. Passes
 * over many tiles may run in parallel, and each task touches only its own tile and its own change
 * record.
 */
#include "document/undo/TouchedTileCopy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/undo/DifferingSpan.h"
#include "document/undo/SwapBytes.h"
#include "platform/ParallelFor.h"
#include "std_core/BoundsIntersection.h"

namespace {

// Below this many tiles a pass runs on the calling thread: a press's few
// tiles cost less than waking the pool.
constexpr int kLeastParallelTiles = 16;

template <typename Body>
void forEachTile(int count, Body&& body) {
  // A 100x100 box meets at most nine tiles (three columns by three rows), which is fewer than 16,
  // so its copy runs inline.
  if (count < kLeastParallelTiles) {
    for (int k = 0; k < count; ++k) body(k);
  } else {
    qb::parallelForRows(count, body);
  }
}

}  // namespace

IntImage::Bounds TouchedTileCopy::tileBox(int32_t column, int32_t row) const {
  const int32_t x = column * kTileSide, y = row * kTileSide;
  // Edge tiles are clipped: in a 150-pixel-wide image, column 2 starts at x 128 and is 22 pixels
  // wide.
  return {x, y, std::min(kTileSide, width_ - x), std::min(kTileSide, height_ - y)};
}

uint8_t* TouchedTileCopy::tilePixel(const Tile& tile, int x, int y) const {
  const IntImage::Bounds box = tileBox(tile.column, tile.row);
  return tile.pixels.get() +
         (size_t(y - box.y) * size_t(box.width) + size_t(x - box.x)) * pixelBytes_;
}

uint8_t* TouchedTileCopy::imagePixel(const IntImage& image, int x, int y) const {
  // sampleOffset counts samples, so it is scaled by bytes per sample (pixelBytes_ / channels_),
  // which is 2 at 16 bits.
  return image.data + size_t(image.sampleOffset(x, y)) * (pixelBytes_ / size_t(channels_));
}

bool TouchedTileCopy::fits(const IntImage& image) const {
  return !spoilt_ && !tiles_.empty() && image.data && image.width == width_ &&
         image.height == height_ && image.pixelFormat == pixelFormat_ &&
         image.bitDepth == bitDepth_ && image.channels == channels_;
}

void TouchedTileCopy::keep(const IntImage& image, const IntImage::Bounds& box) {
  if (spoilt_ || settled_ || !image.data) return;
  if (tiles_.empty() && slots_.empty()) {
    width_ = image.width;
    height_ = image.height;
    pixelFormat_ = image.pixelFormat;
    bitDepth_ = image.bitDepth;
    channels_ = image.channels;
    pixelBytes_ = size_t(channels_) * (bitDepth_ == IntImage::INT_IMG_16 ? 2 : 1);
  } else if (image.width != width_ || image.height != height_ ||
             image.pixelFormat != pixelFormat_ || image.bitDepth != bitDepth_ ||
             image.channels != channels_) {
    spoilt_ = true;
    return;
  }
  const IntImage::Bounds area = qb::intersectBounds(box, {0, 0, width_, height_});
  if (area.width <= 0) return;

  // The new tiles are listed (and their memory taken) here, then filled.
  const int64_t columns = (int64_t(width_) + kTileSide - 1) / kTileSide;
  const size_t first = tiles_.size();
  for (int32_t row = area.y / kTileSide; row <= (area.y + area.height - 1) / kTileSide; ++row) {
    for (int32_t column = area.x / kTileSide; column <= (area.x + area.width - 1) / kTileSide;
         ++column) {
      // The key row x columns + column is unique per tile. A key that is already present means an
      // earlier keep copied the tile, so each tile holds the pixels from before its first write.
      const auto placed =
          slots_.try_emplace(int64_t(row) * columns + column, int32_t(tiles_.size()));
      if (!placed.second) continue;
      const IntImage::Bounds t = tileBox(column, row);
      const size_t bytes = size_t(t.width) * size_t(t.height) * pixelBytes_;
      tiles_.push_back({column, row, std::unique_ptr<uint8_t[]>(new uint8_t[bytes])});
    }
  }
  // Only the tiles listed by this call are filled, and each task writes only its own tile's
  // buffer.
  forEachTile(int(tiles_.size() - first), [&](int k) {
    const Tile& tile = tiles_[first + size_t(k)];
    const IntImage::Bounds t = tileBox(tile.column, tile.row);
    const size_t rowBytes = size_t(t.width) * pixelBytes_;
    uint8_t* to = tile.pixels.get();
    for (int32_t y = t.y; y < t.y + t.height; ++y, to += rowBytes)
      std::memcpy(to, imagePixel(image, t.x, y), rowBytes);
  });
}

IntImage::Bounds TouchedTileCopy::keepChangedOnly(const IntImage& image) {
  // Set first, so any later keep copies nothing over the tiles now kept for undo.
  settled_ = true;
  decltype(slots_)().swap(slots_);  // frees the table's memory too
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
      // Byte offsets from differingSpan become pixel columns: bytes 9..20 with 4-byte pixels give
      // columns t.x + 2 to t.x + 5.
      const int32_t x0 = t.x + int32_t(first / pixelBytes_), x1 = t.x + int32_t(last / pixelBytes_);
      if (c.y0 < 0) {
        // Rows run top down, so the first changed row sets every bound, and later rows widen x and
        // move y1.
        c = {x0, x1, y, y};
      } else {
        c.x0 = std::min(c.x0, x0);
        c.x1 = std::max(c.x1, x1);
        c.y1 = y;
      }
    }
  });
  Change all;
  size_t kept = 0;
  for (size_t k = 0; k < tiles_.size(); ++k) {
    const Change& c = changes[k];
    if (c.y0 < 0) continue;  // left as it was: freed below
    // Changed tiles move forward in order, so tiles_ is compacted in one pass and resize destroys
    // the unchanged rest.
    if (kept != k) tiles_[kept] = std::move(tiles_[k]);
    ++kept;
    if (all.y0 < 0) {
      all = c;
      continue;
    }
    all.x0 = std::min(all.x0, c.x0);
    all.x1 = std::max(all.x1, c.x1);
    all.y0 = std::min(all.y0, c.y0);
    all.y1 = std::max(all.y1, c.y1);
  }
  tiles_.resize(kept);
  tiles_.shrink_to_fit();
  if (all.y0 < 0) return {};
  // Inclusive bounds become sizes: x0 10 and x1 19 give width 10.
  return {all.x0, all.y0, all.x1 - all.x0 + 1, all.y1 - all.y0 + 1};
}

void TouchedTileCopy::exchange(IntImage& image, const IntImage::Bounds& box) {
  forEachTile(int(tiles_.size()), [&](int k) {
    const Tile& tile = tiles_[size_t(k)];
    // Only the part of each tile inside box is swapped, and a tile wholly outside box is skipped.
    const IntImage::Bounds part = qb::intersectBounds(tileBox(tile.column, tile.row), box);
    if (part.width <= 0) return;
    const size_t bytes = size_t(part.width) * pixelBytes_;
    for (int32_t y = part.y; y < part.y + part.height; ++y)
      swapBytes(imagePixel(image, part.x, y), tilePixel(tile, part.x, y), bytes);
  });
}

size_t TouchedTileCopy::heldBytes() const {
  size_t bytes = 0;
  for (const Tile& tile : tiles_) {
    const IntImage::Bounds t = tileBox(tile.column, tile.row);
    bytes += size_t(t.width) * size_t(t.height) * pixelBytes_;
  }
  return bytes;
}

void TouchedTileCopy::clear() {
  std::vector<Tile>().swap(tiles_);  // frees the lists' memory too
  decltype(slots_)().swap(slots_);
  // The shape fields need no reset: with both lists empty, the next keep sets them.
  spoilt_ = false;
  settled_ = false;
  width_ = height_ = 0;
}
