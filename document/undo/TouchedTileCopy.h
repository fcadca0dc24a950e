#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
// there), so the rectangle of pixels the writes changed is found by
// comparing the held tiles alone (changedBox), and the pixels of any
// rectangle before the writes come from the held tiles where they are and
// from the image elsewhere (copyBefore).
//
// The first keep fixes the image's shape (size, format, depth); a keep of an
// image of another shape spoils the copy for good (fits then answers false),
// as nothing then says which pixels the writes changed.
//
// Memory: the held tiles' pixels (at most the image's size, reached only when
// the writes cover all of it) plus one 32-bit slot per tile.
class TouchedTileCopy {
 public:
  static constexpr int kTileSide = 64;

  // Before a write into image inside box (image pixels; clipped to the
  // image, so any rectangle will do): copies the tiles meeting it that are
  // not held. Nothing for an image without pixels.
  void keep(const IntImage& image, const IntImage::Bounds& box);
  // Whether tiles are held, not spoilt, of an image of this one's shape.
  bool fits(const IntImage& image) const;
  // The smallest rectangle holding every pixel of image whose bytes differ
  // from the held copy; width 0 when none does. image is one `fits` accepts.
  IntImage::Bounds changedBox(const IntImage& image) const;
  // Writes the pixels of box (inside image) as they were before the writes
  // into out at (0, 0): the held copy where a tile is held, image's own
  // pixels elsewhere. out has box's size and image's format and depth.
  void copyBefore(const IntImage& image, const IntImage::Bounds& box, IntImage& out) const;
  // Frees every tile; the next keep fixes the shape again.
  void clear();
  int heldTiles() const { return int(tiles_.size()); }

 private:
  struct Tile {
    int32_t column = 0, row = 0;
    std::unique_ptr<uint8_t[]> pixels;  // its rows, tightly packed
  };
  // The tile's first pixel and its size in pixels.
  IntImage::Bounds tileBox(int32_t column, int32_t row) const;
  // Where pixel (x, y) of the image lies in held tile `tile`'s bytes.
  const uint8_t* tilePixel(const Tile& tile, int x, int y) const;
  const uint8_t* imagePixel(const IntImage& image, int x, int y) const;

  int32_t width_ = 0, height_ = 0;
  int32_t pixelFormat_ = 0, bitDepth_ = 0, channels_ = 0;
  size_t pixelBytes_ = 0;
  int32_t columns_ = 0, rows_ = 0;
  bool spoilt_ = false;
  std::vector<int32_t> slots_;  // per tile, row by row: its index in tiles_, -1 when not held
  std::vector<Tile> tiles_;
};
