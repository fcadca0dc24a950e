#pragma once
// Choosing the palette index of every pixel of a frame for the GIF writer.

#include <cstdint>

#include "fileio/GifColorTable.h"

// The palette index of every pixel of a width x height RGBA frame under table:
// 0 for alpha 0, else exactly what gifNearestPaletteIndex gives from the root
// (bestIndex 0, bestDiff 1000000). Rows run in parallel.
void gifMapPixels(const uint8_t* image, int width, int height, const GifColorTable& table,
                  uint8_t* indices);
