#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "std_core/IntImage.h"

// The pixels of one image as they were before a run of writes, kept only
// where the writes went: the image is cut into tiles of kTileSide x kTileSide
// pixels (narrower in the last column, shorter in the last row), and before
// each write its writer names the rectangle it may write (keep), which
// copies every tile meeting it that is not held yet. A stroke over a small
// part of a large image thus costs copies of the tiles it crossed, whatever
// the image's size.
//
// Afterwards every pixel outside the held tiles is as it was (no write went
// there), so the pixels the writes changed are found by comparing the held
// tiles alone. keepChangedOnly does so once the writes are over: it frees
// the tiles the writes left as they were and answers the smallest rectangle
// of changed pixels. The tiles it keeps are then the pixels an undo needs
// (no second copy): exchange swaps them with the image's pixels inside that
// rectangle, which turns the image back and leaves in the tiles what it
// held, for the next exchange (the redo). Pixels of the rectangle outside
// the kept tiles are the same before and after the writes, so they need no
// exchange.
//
// The first keep fixes the image's shape (size, format, depth); a keep of an
// image of another shape spoils the copy for good (fits then answers false),
// as nothing then says which pixels the writes changed.
//
// Memory: the held tiles' pixels (at most the image's size, reached only when
// the writes cover all of it) plus one small record per held tile; nothing
// for the tiles not held, so a stroke costs the same in any image.
class TouchedTileCopy {
 public:
  static constexpr int kTileSide = 64;

  // Before a write into image inside box (image pixels; clipped to the
  // image, so any rectangle will do): copies the tiles meeting it that are
  // not held. Nothing for an image without pixels, or once keepChangedOnly
  // has run (the tiles then hold what an undo needs).
  void keep(const IntImage& image, const IntImage::Bounds& box);
  // Whether tiles are held, not spoilt, of an image of this one's shape.
  bool fits(const IntImage& image) const;
  // After the writes into image (one `fits` accepts): the smallest
  // rectangle holding every pixel of image whose bytes differ from the held
  // copy, width 0 when none does. Only the tiles holding such a pixel stay
  // held.
  IntImage::Bounds keepChangedOnly(const IntImage& image);
  // After keepChangedOnly: exchanges the held tiles' pixels inside box with
  // image's pixels there. image is one `fits` accepts.
  void exchange(IntImage& image, const IntImage::Bounds& box);
  // Frees every tile; the next keep fixes the shape again.
  void clear();
  int heldTiles() const { return int(tiles_.size()); }
  // The bytes of the held tiles' pixels.
  size_t heldBytes() const;

 private:
  struct Tile {
    int32_t column = 0, row = 0;
    std::unique_ptr<uint8_t[]> pixels;  // its rows, tightly packed
  };
  // The tile's first pixel and its size in pixels.
  IntImage::Bounds tileBox(int32_t column, int32_t row) const;
  // Where pixel (x, y) of the image lies in held tile `tile`'s bytes, and
  // in the image's.
  uint8_t* tilePixel(const Tile& tile, int x, int y) const;
  uint8_t* imagePixel(const IntImage& image, int x, int y) const;

  int32_t width_ = 0, height_ = 0;
  int32_t pixelFormat_ = 0, bitDepth_ = 0, channels_ = 0;
  size_t pixelBytes_ = 0;
  bool spoilt_ = false;
  bool settled_ = false;  // keepChangedOnly has run
  // Until keepChangedOnly: each held tile's index in tiles_, by its place
  // (row x columns + column); tiles not held have no entry.
  std::unordered_map<int64_t, int32_t> slots_;
  std::vector<Tile> tiles_;
};
