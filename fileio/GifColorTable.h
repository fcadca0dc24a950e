#pragma once
// The 256-entry palette the GIF writer builds for each frame: the exact list
// of the frame's colours when they fit, else a median-cut palette held in a
// k-d tree. Palette index 0 is reserved for transparent pixels and is never
// chosen for an opaque one.

#include <array>
#include <cstdint>
#include <vector>

struct GifColorTable {
  // 1 when the palette is the exact colour list, 0 for the median-cut tree.
  int32_t exactMode = 0;
  int32_t bitDepth = 8;
  // Exact mode: a sentinel (-1, -1, -1) followed by the frame's colours sorted
  // by R, then G, then B; the position in the list is the palette index.
  std::vector<std::array<int32_t, 3>> exactColors;
  uint8_t red[256] = {};
  uint8_t green[256] = {};
  uint8_t blue[256] = {};
  // The k-d tree: internal node k (1..255) splits on channel splitChannel[k]
  // (0 R, 1 G, 2 B) at splitValue[k]; its children are 2k and 2k + 1. A node
  // number n >= 256 is a leaf standing for palette index n - 256.
  uint8_t splitChannel[256] = {};
  uint8_t splitValue[256] = {};

  // Back to black entries and zero nodes, no exact colours.
  void reset();
};

// Builds the palette of a frame of count RGBA pixels (4 bytes each; alpha is
// ignored, so transparent pixels count too). Exact mode when the frame has at
// most 255 distinct colours counting black; otherwise a median cut over all
// pixels, which uses scratch (resized as needed) for its reordered copy.
void gifBuildColorTable(const uint8_t* pixels, int64_t count, GifColorTable& table,
                        std::vector<uint8_t>& scratch);

// Exact mode: the position of (r, g, b) in the exact list (the first entry not
// less than it). Tree mode: the search from node, which lowers bestDiff and
// sets bestIndex when it finds a nearer palette colour (Manhattan distance,
// index 0 skipped, only a strictly smaller distance wins).
void gifNearestPaletteIndex(const GifColorTable& table, int r, int g, int b, int& bestIndex,
                            int& bestDiff, int node);

// Reorders pixels[left, right) (4 bytes each) so that the pixel at neededCenter
// has every pixel below it in channel on its left and none above it on its right.
// Where the processor has AVX2 the pixels are compared and moved in wider
// steps, with the same result.
void gifMedianPartition(uint8_t* pixels, int64_t left, int64_t right, int channel,
                        int64_t neededCenter);
// The same with SSE2 alone, as on processors without AVX2.
void gifMedianPartitionBaseline(uint8_t* pixels, int64_t left, int64_t right, int channel,
                                int64_t neededCenter);

// Builds palette entries [firstEntry, lastEntry) from count pixels at tree node
// node by median cuts: the first part of the pixels goes to the entries below
// splitEntry, the rest to those from it; splitDistance halves at each level.
void gifSplitPaletteRange(uint8_t* pixels, int64_t count, int firstEntry, int lastEntry,
                          int splitEntry, int splitDistance, int node, GifColorTable& table);
