// Sprite-sheet import: a 13-byte request (slices, padding and area as the
// form may hold them, and the side limit) followed by the sheet's image
// file. A grid is refused or cut into exactly its cells: one image key per
// cell, in grid order, each the sheet's pixels at the cell (transparent past
// the sheet's edge) as 8-bit RGBA at the limited size, and the count made
// before cutting at least the pixels the layer then holds.
#include <cstdint>
#include <memory>

#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "fileio/SpriteSheet.h"
#include "fuzz/FuzzTarget.h"
#include "platform/ImageCodecs.h"
#include "std_core/FrameSizeLimit.h"

namespace {

constexpr size_t kRequestBytes = 13;
// What the importer's memory budget stands for here: small, so that runs
// stay short.
constexpr uint64_t kBuildBudget = uint64_t(32) << 20;
// Cells whose pixels are compared one by one with the sheet's, at most.
constexpr int64_t kComparedPixels = int64_t(1) << 16;

int16_t int16At(const uint8_t* bytes) { return int16_t(uint16_t(bytes[0] | (bytes[1] << 8))); }

// The frame's pixel (x, y) as the sheet shows it at the cell, unlimited.
void expectedPixel(const IntImage& sheet, int64_t cellX, int64_t cellY, int x, int y,
                   uint16_t wide[4]) {
  const int64_t sx = cellX + x;
  const int64_t sy = cellY + y;
  if (sx < 0 || sy < 0 || sx >= sheet.width || sy >= sheet.height) {
    wide[0] = wide[1] = wide[2] = wide[3] = 0;
    return;
  }
  sheet.getPixelWide(int(sx), int(sy), wide);
}

}  // namespace

QB_FUZZ_HARNESS(spritesheet) {
  if (size < kRequestBytes) return;
  SpriteSheetRequest request;
  request.slicesX = int8_t(data[0]);
  request.slicesY = int8_t(data[1]);
  request.paddingX = int8_t(data[2]);
  request.paddingY = int8_t(data[3]);
  request.areaX0 = int16At(data + 4);
  request.areaY0 = int16At(data + 6);
  request.areaX1 = int16At(data + 8);
  request.areaY1 = int16At(data + 10);
  const int maxSide = data[12];

  const uint8_t* file = data + kRequestBytes;
  const size_t fileSize = size - kRequestBytes;
  IntImage sheet;
  if (!qb::decodeImage(qb::imageTypeOfBytes(file, fileSize), file, fileSize, &sheet)) return;

  SpriteSheetGrid grid;
  if (!computeSpriteSheetGrid(request, &grid)) {
    QB_FUZZ_CHECK(grid.cellCount() == 0);
    return;
  }
  QB_FUZZ_CHECK(grid.frameWidth >= 1 && grid.frameHeight >= 1);
  const uint64_t counted = spriteSheetLayerBytes(sheet, grid, maxSide);
  if (counted > kBuildBudget) return;  // the importer refuses it with a message

  const std::unique_ptr<DocumentLayer> layer(buildSpriteSheetLayer(sheet, grid, "sheet", maxSide));
  QB_FUZZ_CHECK(layer->frames.count == grid.cellCount());
  const OpenedFrameSize limited =
      limitedFrameSize(int(grid.frameWidth), int(grid.frameHeight), maxSide);
  const bool scaled = limited.width != grid.frameWidth || limited.height != grid.frameHeight;
  uint64_t held = 0;
  int64_t compared = 0;
  for (int n = 0; n < layer->frames.count; ++n) {
    const LayerFrame& record = layer->frames[n];
    QB_FUZZ_CHECK(record.keyImage);
    const auto* bitmap = dynamic_cast<const FrameImageDataBitmap*>(record.image);
    QB_FUZZ_CHECK(bitmap != nullptr && bitmap->fullImage != nullptr);
    const IntImage& frame = *bitmap->fullImage;
    QB_FUZZ_CHECK(frame.width == limited.width && frame.height == limited.height);
    QB_FUZZ_CHECK(frame.pixelFormat == IntImage::INT_IMG_RGBA &&
                  frame.bitDepth == IntImage::INT_IMG_8);
    held += uint64_t(frame.width) * uint64_t(frame.height) * 4;
    if (scaled || compared + int64_t(frame.width) * frame.height > kComparedPixels) continue;
    compared += int64_t(frame.width) * frame.height;
    int64_t cellX = 0;
    int64_t cellY = 0;
    grid.cellOrigin(n, &cellX, &cellY);
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        uint16_t want[4];
        uint16_t got[4];
        expectedPixel(sheet, cellX, cellY, x, y, want);
        frame.getPixelWide(x, y, got);
        // 8-bit frames keep each sample's high byte.
        for (int k = 0; k < 4; ++k) QB_FUZZ_CHECK(got[k] >> 8 == want[k] >> 8);
      }
    }
  }
  QB_FUZZ_CHECK(counted >= held);
}
