#pragma once
// A sprite sheet cut into a grid of equal cells, each cell one frame of a
// new bitmap layer. The numbers come from a form the user typed into and
// are not clamped, so every product is taken in 64 bits and cells that come
// out empty or beyond the image size limit are refused before anything is
// allocated.

#include <cstdint>
#include <string>

#include "std_core/IntImage.h"

class DocumentLayer;

// What the user asked for: slices across and down, the margin taken off
// each side of a cell, and the rectangle of the sheet that holds the grid
// (start inclusive, end exclusive).
struct SpriteSheetRequest {
  int64_t slicesX = 1;
  int64_t slicesY = 1;
  int64_t paddingX = 0;
  int64_t paddingY = 0;
  int64_t areaX0 = 0;
  int64_t areaY0 = 0;
  int64_t areaX1 = 0;
  int64_t areaY1 = 0;
};

// The grid worked out: cell n (from 0) lies in column n % columns and row
// n / columns; its frame is frameWidth x frameHeight at cellOrigin(n).
struct SpriteSheetGrid {
  int64_t columns = 0;
  int64_t rows = 0;
  int64_t cellWidth = 0;   // area width / columns, truncated
  int64_t cellHeight = 0;
  int64_t frameWidth = 0;  // cell width less twice the padding
  int64_t frameHeight = 0;
  int64_t originX = 0;     // area start plus padding
  int64_t originY = 0;

  int64_t cellCount() const { return columns * rows; }
  void cellOrigin(int64_t n, int64_t* x, int64_t* y) const {
    *x = originX + (n % columns) * cellWidth;
    *y = originY + (n / columns) * cellHeight;
  }
};

// The grid for the request: false for an empty area, a slice count below 1,
// or frames below 1 pixel or beyond imageSizeAllowed.
bool computeSpriteSheetGrid(const SpriteSheetRequest& request, SpriteSheetGrid* grid);

// Cell n of the grid cut from the sheet, as RGBA at the sheet's depth (a
// sheet without alpha gets alpha): what lies outside the sheet is
// transparent.
IntImage cutSpriteSheetCell(const IntImage& sheet, const SpriteSheetGrid& grid, int64_t n);

// The most memory buildSpriteSheetLayer holds while it builds the layer of
// every cell of a sheet of that format and depth: each kept frame (its 8-bit
// RGBA pixels at the limited size, its image and frame-image objects) as
// heap blocks of the sizes the allocator hands out, the frame records as
// they grow, and the one cell in flight, cut in the sheet's format and then
// converted.
// The largest value for a grid whose cells no layer can hold as frames
// (more than INT_MAX).
uint64_t spriteSheetLayerBytes(const IntImage& sheet, const SpriteSheetGrid& grid, int maxSide);

// A bitmap layer named `name` whose frame n is an image key holding cell n,
// cut and limited (limitOpenedFrame, std_core/FrameSizeLimit.h) one cell at
// a time, in time linear in the number of cells. onCell, when given, hears each cell's x before it is cut. The
// caller owns the layer; the grid has at most INT_MAX cells (the caller
// checks spriteSheetLayerBytes first).
DocumentLayer* buildSpriteSheetLayer(const IntImage& sheet, const SpriteSheetGrid& grid,
                                     const std::string& name, int maxSide,
                                     void (*onCell)(int64_t x) = nullptr);
