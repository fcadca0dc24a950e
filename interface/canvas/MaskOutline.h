#pragma once

#include <cstdint>
#include <vector>

#include "document/PolygonBounds.h"
#include "std_core/IntImage.h"

// Buffers of outline tracing, kept by the caller between calls: their pages
// are touched once instead of at every trace.
struct MaskOutlineBuffers {
  // For each pixel corner, the directions (bit 0 +x, 1 +y, 2 -x, 3 +y's
  // opposite) of the outline edges leaving it that are not traced yet.
  std::vector<uint8_t> exits;
  void release() { std::vector<uint8_t>().swap(exits); }
};

// The outline of the nonzero pixels of an 8-bit one-channel mask along the
// pixel edges, as closed polygons: outer outlines and holes, every pixel's
// unit square (x, y)-(x + 1, y + 1) inside an odd number of them exactly when
// the pixel is set. Collinear steps are merged; pixels touching only at a
// corner are kept apart (each outline turns towards its own pixel there).
// Every coordinate is multiplied by scale in float. Linear in the mask's
// size plus the outline's length.
void traceMaskOutline(const IntImage& mask, float scale, PolygonList& out,
                      MaskOutlineBuffers& buffers);
