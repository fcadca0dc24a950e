#include "fileio/SpriteSheet.h"

#include <climits>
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
  IntImage cell(static_cast<int>(grid.frameWidth), static_cast<int>(grid.frameHeight),
                sheet.getPixelFormat(), sheet.getBitDepth());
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

uint64_t spriteSheetLayerBytes(const SpriteSheetGrid& grid, int maxSide) {
  // The grid's frames are within imageSizeAllowed, so within int.
  const OpenedFrameSize limited = limitedFrameSize(static_cast<int>(grid.frameWidth),
                                                   static_cast<int>(grid.frameHeight), maxSide);
  const uint64_t perCell = uint64_t(limited.width) * uint64_t(limited.height) * 4 + sizeof(IntImage) +
                           sizeof(FrameImageDataBitmap) + sizeof(LayerFrame);
  return perCell * uint64_t(grid.cellCount());
}

DocumentLayer* buildSpriteSheetLayer(const IntImage& sheet, const SpriteSheetGrid& grid,
                                     const std::string& name, int maxSide,
                                     void (*onCell)(int64_t x)) {
  auto cellImage = [&](int64_t n) {
    if (onCell != nullptr) {
      int64_t x = 0;
      int64_t y = 0;
      grid.cellOrigin(n, &x, &y);
      onCell(x);
    }
    const std::unique_ptr<IntImage> frame = limitOpenedFrame(
        std::make_unique<IntImage>(cutSpriteSheetCell(sheet, grid, n)), maxSide);
    return new FrameImageDataBitmap(frame.get());
  };
  auto* layer = new DocumentLayer(cellImage(0), GrowString(name.c_str()));
  const int64_t count = grid.cellCount();
  for (int64_t n = 1; n < count; ++n) {
    layer->insertFrame(-1);
    LayerFrame& record = layer->frames[layer->frames.count - 1];
    if (record.image == nullptr) {
      record.image = cellImage(n);
      record.keyImage = true;
    }
  }
  return layer;
}
