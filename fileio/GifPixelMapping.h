#pragma once
// Choosing the palette index of every pixel of a frame for the GIF writer.

#include <cstdint>
#include <vector>

#include "fileio/GifColorTable.h"

// The palette index of every pixel of a width x height RGBA frame under table:
// 0 for alpha 0, else exactly what gifNearestPaletteIndex gives from the root
// (bestIndex 0, bestDiff 1000000). Rows run in parallel.
void gifMapPixels(const uint8_t* image, int width, int height, const GifColorTable& table,
                  uint8_t* indices);

// Buffers the mapping keeps from frame to frame: a fresh megabyte per frame
// would cost a page fault for every 4 KB of it. One per frame mapped at a time.
struct GifMappingScratch {
  // The candidate entries of each colour cell in use, 256 slots per cell.
  std::vector<uint8_t> candidates;
  std::vector<int> candidateCounts;
  // The same laid out for comparing eight at a time: cell slot s holds
  // entries laneEntry[laneStart[s] + k] with their colours in 16 bits,
  // padded to a multiple of 8 with a colour farther than any entry.
  std::vector<int> laneStart;
  std::vector<int16_t> laneRed, laneGreen, laneBlue;
  std::vector<uint8_t> laneEntry;
};
void gifMapPixels(const uint8_t* image, int width, int height, const GifColorTable& table,
                  uint8_t* indices, GifMappingScratch& scratch);
