#include "fileio/SpriteSheet.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerFrame.h"
#include "std_core/FrameSizeLimit.h"
#include "std_core/GrowString.h"
#include "std_core/ImageLimits.h"

bool computeSpriteSheetGrid(const SpriteSheetRequest& request, SpriteSheetGrid* grid) {
  *grid = SpriteSheetGrid();
  // Each value fits in 32 bits, so every sum, difference and product below
  // fits in 64.
  const int64_t areaWidth = request.areaX1 - request.areaX0;
  const int64_t areaHeight = request.areaY1 - request.areaY0;
  if (areaWidth < 1 || areaHeight < 1) return false;
  if (request.slicesX < 1 || request.slicesY < 1) return false;
  SpriteSheetGrid g;
  g.columns = request.slicesX;
  g.rows = request.slicesY;
  g.cellWidth = areaWidth / request.slicesX;
  g.cellHeight = areaHeight / request.slicesY;
  g.frameWidth = g.cellWidth - 2 * request.paddingX;
  g.frameHeight = g.cellHeight - 2 * request.paddingY;
  if (g.frameWidth < 1 || g.frameHeight < 1) return false;
  if (!imageSizeAllowed(g.frameWidth, g.frameHeight)) return false;
  g.originX = request.areaX0 + request.paddingX;
  g.originY = request.areaY0 + request.paddingY;
  *grid = g;
  return true;
}

IntImage cutSpriteSheetCell(const IntImage& sheet, const SpriteSheetGrid& grid, int64_t n) {
  // Always with alpha: cut in an RGB or grey sheet's own format, the part
  // past its edge would turn opaque black once the frame gets alpha.
  IntImage cell(static_cast<int>(grid.frameWidth), static_cast<int>(grid.frameHeight),
                IntImage::INT_IMG_RGBA, sheet.getBitDepth());
  cell.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  int64_t x = 0;
  int64_t y = 0;
  grid.cellOrigin(n, &x, &y);
  // A corner outside int's range lies wholly outside any sheet.
  if (x > INT_MIN && x < INT_MAX && y > INT_MIN && y < INT_MAX) {
    sheet.copyRegionTo(cell, static_cast<int>(x), static_cast<int>(y));
  }
  return cell;
}

namespace {

// The bytes the heap holds for a block of n bytes (glibc's allocator on
// 64-bit systems): small blocks carry an 8-byte size word and are rounded up
// to 16 bytes, at least 32; blocks from the mmap threshold (128 KiB) on are
// whole pages with a 16-byte header.
uint64_t heapBlockBytes(uint64_t n) {
  constexpr uint64_t kMmapThreshold = uint64_t(128) << 10;
  constexpr uint64_t kPage = 4096;
  if (n >= kMmapThreshold) return (n + 16 + kPage - 1) / kPage * kPage;
  return std::max<uint64_t>(32, (n + 8 + 15) / 16 * 16);
}

// What one frame holds from its cell on: an 8-bit RGBA image owned by a
// bitmap frame image.
uint64_t keptFrameBytes(const OpenedFrameSize& limited) {
  return heapBlockBytes(uint64_t(limited.width) * uint64_t(limited.height) * 4) +
         heapBlockBytes(sizeof(IntImage)) + heapBlockBytes(sizeof(FrameImageDataBitmap));
}

// The frame image of one cell: cut, made what layers hold, and handed over
// without a copy.
FrameImageDataBitmap* cellFrameImage(const IntImage& sheet, const SpriteSheetGrid& grid, int64_t n,
                                     int maxSide) {
  std::unique_ptr<IntImage> frame =
      limitOpenedFrame(std::make_unique<IntImage>(cutSpriteSheetCell(sheet, grid, n)), maxSide);
  auto* image = new FrameImageDataBitmap();
  image->fullImage = frame.release();
  image->updateContentBounds();
  return image;
}

}  // namespace

uint64_t spriteSheetLayerBytes(const IntImage& sheet, const SpriteSheetGrid& grid, int maxSide) {
  const int64_t count = grid.cellCount();
  if (count < 1 || count > INT_MAX) return UINT64_MAX;
  // The grid's frames are within imageSizeAllowed, so within int.
  const OpenedFrameSize limited = limitedFrameSize(static_cast<int>(grid.frameWidth),
                                                   static_cast<int>(grid.frameHeight), maxSide);
  // The cell in flight: cut as RGBA at the sheet's depth, then (when that is
  // not 8-bit at the limited size) converted into a second image.
  const uint64_t sampleBytes = sheet.bitDepth == IntImage::INT_IMG_16 ? 2 : 1;
  const uint64_t cut = heapBlockBytes(uint64_t(grid.frameWidth) * uint64_t(grid.frameHeight) *
                                      4 * sampleBytes) +
                       heapBlockBytes(sizeof(IntImage));
  const uint64_t inFlight = cut + keptFrameBytes(limited);
  // The records grow by doubling from 2 slots: at the last growth the old
  // storage (half the final) is still held while the final one is filled.
  uint64_t slots = 2;
  while (slots < uint64_t(count)) slots *= 2;
  const uint64_t records = heapBlockBytes(slots * sizeof(LayerFrame)) +
                           heapBlockBytes(slots / 2 * sizeof(LayerFrame));
  // At most 2^31 cells of at most 2^30 + a few hundred bytes each: no
  // product below overflows 64 bits.
  return uint64_t(count) * keptFrameBytes(limited) + records + inFlight;
}

DocumentLayer* buildSpriteSheetLayer(const IntImage& sheet, const SpriteSheetGrid& grid,
                                     const std::string& name, int maxSide,
                                     void (*onCell)(int64_t x)) {
  const int count = static_cast<int>(grid.cellCount());
  auto cellImage = [&](int64_t n) {
    if (onCell != nullptr) {
      int64_t x = 0;
      int64_t y = 0;
      grid.cellOrigin(n, &x, &y);
      onCell(x);
    }
    return cellFrameImage(sheet, grid, n, maxSide);
  };
  auto* layer = new DocumentLayer(cellImage(0), GrowString(name.c_str()));
  // Every record is an image key holding its own cell, appended as it is;
  // the records are normalised once at the end (inserting frames one by one
  // normalises all of them each time, which is quadratic in the cells).
  for (int n = 1; n < count; ++n) {
    LayerFrame record;
    record.keyImage = true;
    record.image = cellImage(n);
    layer->frames.add(record);
  }
  layer->normalizeFrames(false);
  return layer;
}
