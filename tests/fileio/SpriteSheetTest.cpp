// Sprite sheets cut into grids of cells, one frame per cell.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "fileio/SpriteSheet.h"
#include "std_core/FrameSizeLimit.h"
#include "support/AllocationMeter.h"

namespace {

SpriteSheetRequest request(int64_t sx, int64_t sy, int64_t px, int64_t py, int64_t x0, int64_t y0,
                           int64_t x1, int64_t y1) {
  SpriteSheetRequest r;
  r.slicesX = sx;
  r.slicesY = sy;
  r.paddingX = px;
  r.paddingY = py;
  r.areaX0 = x0;
  r.areaY0 = y0;
  r.areaX1 = x1;
  r.areaY1 = y1;
  return r;
}

// An 8-bit RGBA sheet whose pixel (x, y) is (x, y, 7, 255).
IntImage coordinateSheet(int width, int height, int format = IntImage::INT_IMG_RGBA) {
  IntImage sheet(width, height, format, IntImage::INT_IMG_8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t rgba[4] = {uint8_t(x), uint8_t(y), 7, 255};
      sheet.setPixel(x, y, rgba);
    }
  }
  return sheet;
}

void pixel(const IntImage& image, int x, int y, uint16_t out[4]) { image.getPixelWide(x, y, out); }

TEST(SpriteSheetGrid, CellsFromSlicesPaddingAndArea) {
  struct Case {
    const char* name;
    SpriteSheetRequest request;
    int64_t frameW, frameH;
    int64_t count;
    int64_t lastX, lastY;  // origin of the last cell
    int64_t secondX, secondY;
  };
  const Case cases[] = {
      // 33 x 40 at x 0, 33 and 66: the last column of pixels is not used.
      {"three across", request(3, 1, 0, 0, 0, 0, 100, 40), 33, 40, 3, 66, 0, 33, 0},
      // Top row left to right first.
      {"four by two", request(4, 2, 0, 0, 0, 0, 64, 32), 16, 16, 8, 48, 16, 16, 0},
      {"padding", request(4, 1, 2, 2, 0, 0, 64, 16), 12, 12, 4, 50, 2, 18, 2},
      {"area", request(4, 2, 0, 0, 10, 10, 74, 42), 16, 16, 8, 58, 26, 26, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteSheetGrid grid;
    ASSERT_TRUE(computeSpriteSheetGrid(c.request, &grid));
    EXPECT_EQ(grid.frameWidth, c.frameW);
    EXPECT_EQ(grid.frameHeight, c.frameH);
    EXPECT_EQ(grid.cellCount(), c.count);
    int64_t x = 0, y = 0;
    grid.cellOrigin(c.count - 1, &x, &y);
    EXPECT_EQ(x, c.lastX);
    EXPECT_EQ(y, c.lastY);
    grid.cellOrigin(1, &x, &y);
    EXPECT_EQ(x, c.secondX);
    EXPECT_EQ(y, c.secondY);
  }
}

TEST(SpriteSheetGrid, RequestsWithoutWholeCellsAreRefused) {
  const SpriteSheetRequest refused[] = {
      request(1, 1, 0, 0, 5, 0, 5, 10),                  // empty area
      request(1, 1, 0, 0, 0, 9, 10, 3),                  // area backwards
      request(0, 1, 0, 0, 0, 0, 10, 10),                 // no slices
      request(1, 1, INT32_MAX, 0, 0, 0, 100, 100),       // 2 x padding past 32 bits
      request(1, 1, 0, INT32_MAX, 0, 0, 100, 100),
      request(10000, 10000, 0, 0, 0, 0, 64, 64),         // cells below a pixel
      request(2, 1, 3, 0, 0, 0, 12, 10),                 // padding eats the cell
      request(1, 1, 0, 0, 0, 0, INT32_MAX, INT32_MAX),  // beyond the image limit
      request(1, 1, -INT32_MAX, 0, 0, 0, INT32_MAX, 1),
  };
  for (const SpriteSheetRequest& r : refused) {
    SpriteSheetGrid grid;
    grid.columns = 3;
    EXPECT_FALSE(computeSpriteSheetGrid(r, &grid)) << r.slicesX << " " << r.paddingX;
    EXPECT_EQ(grid.cellCount(), 0);
  }
}

TEST(SpriteSheetFrames, LargeCellsShrinkAndOtherFormatsBecomeRgba8) {
  struct Case {
    int64_t w, h, outW, outH;
  };
  const Case sizes[] = {{3000, 1000, 2048, 682}, {1000, 3000, 682, 2048}, {2048, 2049, 2047, 2048},
                        {3000, 3000, 2048, 2048}, {2048, 100, 2048, 100}};
  for (const Case& c : sizes) {
    const OpenedFrameSize size = limitedFrameSize(int(c.w), int(c.h), 2048);
    EXPECT_EQ(size.width, c.outW) << c.w << " x " << c.h;
    EXPECT_EQ(size.height, c.outH) << c.w << " x " << c.h;
  }

  const std::unique_ptr<IntImage> wide = limitOpenedFrame(
      std::make_unique<IntImage>(3000, 1000, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8), 2048);
  EXPECT_EQ(wide->width, 2048);
  EXPECT_EQ(wide->height, 682);

  auto grey = std::make_unique<IntImage>(2, 1, IntImage::INT_IMG_MONO, IntImage::INT_IMG_16);
  grey->data16()[0] = 0x1234;
  grey->data16()[1] = 0xFFFF;
  const std::unique_ptr<IntImage> converted = limitOpenedFrame(std::move(grey), 2048);
  EXPECT_EQ(converted->getPixelFormat(), IntImage::INT_IMG_RGBA);
  EXPECT_EQ(converted->getBitDepth(), IntImage::INT_IMG_8);
  ASSERT_EQ(converted->width, 2);
  EXPECT_EQ(converted->data[0], 0x12);
  EXPECT_EQ(converted->data[1], 0x12);
  EXPECT_EQ(converted->data[3], 0xFF);
  EXPECT_EQ(converted->data[4], 0xFF);
}

TEST(SpriteSheetFrames, CellsPastTheSheetAreTransparentThere) {
  // Sheets without alpha too: their cells are cut with alpha, so that what
  // lies past the edge is not opaque black.
  for (int format : {IntImage::INT_IMG_RGBA, IntImage::INT_IMG_RGB, IntImage::INT_IMG_MONO}) {
    SCOPED_TRACE(format);
    const IntImage sheet = coordinateSheet(20, 10, format);
    SpriteSheetGrid grid;
    // The area ends 10 pixels past the right edge and 4 below.
    ASSERT_TRUE(computeSpriteSheetGrid(request(2, 1, 0, 0, 0, 0, 30, 14), &grid));
    const IntImage cell = cutSpriteSheetCell(sheet, grid, 1);
    ASSERT_EQ(cell.width, 15);
    ASSERT_EQ(cell.height, 14);
    uint16_t p[4];
    pixel(cell, 4, 9, p);  // sheet pixel (19, 9)
    EXPECT_EQ(p[0], 19 * 257);
    if (format != IntImage::INT_IMG_MONO) EXPECT_EQ(p[1], 9 * 257);
    EXPECT_EQ(p[3], 65535);
    for (const auto& xy : {std::pair<int, int>{5, 0}, {14, 13}, {0, 10}}) {
      pixel(cell, xy.first, xy.second, p);
      EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 0) << xy.first << "," << xy.second;
    }
    // A cell wholly outside is transparent, even where its corner leaves int.
    grid.originX = int64_t(INT_MAX) + 5;
    const IntImage outside = cutSpriteSheetCell(sheet, grid, 0);
    ASSERT_EQ(outside.channels, 4);
    for (int i = 0; i < outside.width * outside.height * 4; ++i) ASSERT_EQ(outside.data[i], 0);
  }
}

TEST(SpriteSheetFrames, LayerHoldsEveryCellAsAnImageKeyInGridOrder) {
  const IntImage sheet = coordinateSheet(64, 32, IntImage::INT_IMG_RGB);
  SpriteSheetGrid grid;
  ASSERT_TRUE(computeSpriteSheetGrid(request(4, 2, 2, 2, 0, 0, 64, 32), &grid));
  static std::vector<int64_t> heardX;
  heardX.clear();
  DocumentLayer* layer = buildSpriteSheetLayer(sheet, grid, "sheet.png", 2048,
                                               [](int64_t x) { heardX.push_back(x); });
  EXPECT_STREQ(layer->name.getCString(), "sheet.png");
  ASSERT_EQ(layer->frames.count, 8);
  EXPECT_EQ(heardX, (std::vector<int64_t>{2, 18, 34, 50, 2, 18, 34, 50}));
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(layer->frames[n].keyImage);
    auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(layer->frames[n].image);
    ASSERT_NE(bitmap, nullptr);
    const IntImage* full = bitmap->fullImage;
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->width, 12);
    EXPECT_EQ(full->height, 12);
    EXPECT_EQ(full->getPixelFormat(), IntImage::INT_IMG_RGBA);
    uint16_t p[4];
    pixel(*full, 0, 0, p);
    EXPECT_EQ(p[0] / 257, 2 + 16 * (n % 4));
    EXPECT_EQ(p[1] / 257, 2 + 16 * (n / 4));
    EXPECT_EQ(p[3], 65535);
  }
  EXPECT_GE(spriteSheetLayerBytes(sheet, grid, 2048), uint64_t(8 * 12 * 12 * 4));
  delete layer;
}

// A sheet cut into one-pixel cells: tens of thousands of frames, each an
// image key holding its own pixel in grid order (built in linear time; the
// speed is measured in bench/fileio/SpriteSheetBench.cpp).
TEST(SpriteSheetFrames, OnePixelCellsOfAWholeSheetBecomeOneFrameEach) {
  const IntImage sheet = coordinateSheet(256, 256);
  SpriteSheetGrid grid;
  ASSERT_TRUE(computeSpriteSheetGrid(request(256, 256, 0, 0, 0, 0, 256, 256), &grid));
  const std::unique_ptr<DocumentLayer> layer(buildSpriteSheetLayer(sheet, grid, "cells", 2048));
  ASSERT_EQ(layer->frames.count, 256 * 256);
  for (int n = 0; n < layer->frames.count; ++n) {
    const LayerFrame& record = layer->frames[n];
    auto* bitmap = dynamic_cast<FrameImageDataBitmap*>(record.image);
    ASSERT_TRUE(record.keyImage && bitmap != nullptr && bitmap->fullImage != nullptr) << n;
    const IntImage& cell = *bitmap->fullImage;
    ASSERT_EQ(cell.width, 1);
    ASSERT_EQ(cell.height, 1);
    ASSERT_EQ(cell.data[0], n % 256) << n;
    ASSERT_EQ(cell.data[1], n / 256) << n;
    ASSERT_EQ(cell.data[3], 255);
  }
  EXPECT_TRUE(layer->frames[0].keyTransform);
}

// The count made before cutting is at least what the build holds at its
// peak, for tiny cells (where the per-frame objects and records outweigh the
// pixels) as for large ones converted from another format and shrunk.
TEST(SpriteSheetFrames, TheCountBeforeCuttingCoversThePeakOfTheBuild) {
  if (!qbtest::AllocationMeter::available()) GTEST_SKIP() << "needs AddressSanitizer";
  struct Case {
    const char* name;
    IntImage sheet;
    SpriteSheetRequest request;
    int maxSide;
  };
  const Case cases[] = {
      // 16512 cells: one past a power of two of records.
      {"one-pixel cells", coordinateSheet(129, 128), request(129, 128, 0, 0, 0, 0, 129, 128),
       2048},
      {"grey 16-bit cells shrunk",
       IntImage(300, 100, IntImage::INT_IMG_MONO, IntImage::INT_IMG_16),
       request(3, 1, 0, 0, 0, 0, 300, 100), 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteSheetGrid grid;
    ASSERT_TRUE(computeSpriteSheetGrid(c.request, &grid));
    // A first build starts the worker threads and whatever they keep.
    delete buildSpriteSheetLayer(c.sheet, grid, "warm", c.maxSide);
    uint64_t peak = 0;
    {
      qbtest::AllocationMeter meter;
      delete buildSpriteSheetLayer(c.sheet, grid, "sheet", c.maxSide);
      peak = meter.peak();
    }
    EXPECT_GE(spriteSheetLayerBytes(c.sheet, grid, c.maxSide), peak);
  }
}

}  // namespace
