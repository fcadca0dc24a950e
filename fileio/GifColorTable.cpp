#include "fileio/GifColorTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ParallelFor.h"

namespace {

// Below this many pixels the two halves of a cut are built one after the other:
// handing them to the pool would cost more than it saves.
constexpr int64_t kParallelSplitPixels = int64_t(1) << 15;

uint32_t packedRgb(const uint8_t* pixel) {
  return (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[2];
}

// The distinct RGB colours of a frame, counted in a small open-addressed set
// that starts out holding black; stops as soon as 256 colours are found.
// Returns the colours (unsorted) when there are at most 255, else nothing.
bool collectExactColors(const uint8_t* pixels, int64_t count, std::vector<uint32_t>& colors) {
  // 1024 slots for at most 256 keys keeps the probes short; a key is the RGB
  // value with bit 24 set, so 0 marks an empty slot.
  constexpr uint32_t kSlots = 1024;
  uint32_t slots[kSlots] = {};
  colors.clear();
  auto insert = [&](uint32_t rgb) {
    const uint32_t key = rgb | 0x1000000u;
    uint32_t h = (rgb * 2654435761u) >> 22;
    for (;; h = (h + 1) & (kSlots - 1)) {
      if (slots[h] == key) return;
      if (slots[h] == 0) {
        slots[h] = key;
        colors.push_back(rgb);
        return;
      }
    }
  };
  colors.reserve(256);
  insert(0);
  uint32_t last = 0;
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t rgb = packedRgb(pixels + i * 4);
    if (rgb == last) continue;
    last = rgb;
    insert(rgb);
    if (colors.size() >= 256) return false;
  }
  return true;
}

}  // namespace

void GifColorTable::reset() {
  exactMode = 0;
  bitDepth = 8;
  exactColors.clear();
  std::memset(red, 0, sizeof red);
  std::memset(green, 0, sizeof green);
  std::memset(blue, 0, sizeof blue);
  std::memset(splitChannel, 0, sizeof splitChannel);
  std::memset(splitValue, 0, sizeof splitValue);
}

void gifBuildColorTable(const uint8_t* pixels, int64_t count, GifColorTable& table,
                        std::vector<uint8_t>& scratch) {
  table.reset();
  std::vector<uint32_t> colors;
  if (collectExactColors(pixels, count, colors)) {
    // Sorting the packed values sorts by R, then G, then B.
    std::sort(colors.begin(), colors.end());
    table.exactMode = 1;
    table.exactColors.reserve(colors.size() + 1);
    table.exactColors.push_back({-1, -1, -1});
    for (uint32_t rgb : colors)
      table.exactColors.push_back({int32_t(rgb >> 16), int32_t((rgb >> 8) & 0xFF), int32_t(rgb & 0xFF)});
    for (size_t i = 0; i < table.exactColors.size(); ++i) {
      // The sentinel cut to bytes gives 255; the file writes entry 0 as black.
      table.red[i] = uint8_t(table.exactColors[i][0]);
      table.green[i] = uint8_t(table.exactColors[i][1]);
      table.blue[i] = uint8_t(table.exactColors[i][2]);
    }
    return;
  }

  scratch.assign(pixels, pixels + count * 4);
  gifSplitPaletteRange(scratch.data(), count, 1, 256, 128, 64, 1, table);
  // Node 128 holds palette entry 1 alone (it sits one level above the other
  // leaves); splitting at R = 0 sends every search to leaf 257 (index 1) first
  // and keeps leaf 256 (index 0) out of reach.
  table.splitChannel[128] = 0;
  table.splitValue[128] = 0;
  table.red[0] = table.green[0] = table.blue[0] = 0;
}

void gifNearestPaletteIndex(const GifColorTable& table, int r, int g, int b, int& bestIndex,
                            int& bestDiff, int node) {
  if (table.exactMode) {
    const std::array<int32_t, 3> key = {r, g, b};
    const auto& list = table.exactColors;
    if (list.empty()) return;
    const auto found = std::lower_bound(list.begin(), list.end(), key);
    bestIndex = int(std::min<ptrdiff_t>(found - list.begin(), ptrdiff_t(list.size()) - 1));
    bestDiff = 0;
    return;
  }
  // Depth first, nearer child first; the other child of a node is visited
  // after the nearer one's whole subtree, and only while the best distance
  // still exceeds the pixel's distance to the split plane. The stack holds
  // those deferred children with that distance; at most one per level.
  struct Deferred {
    int node;
    int planeDistance;
  };
  Deferred stack[16];
  int depth = 0;
  stack[depth++] = {node, -1};
  const int rgb[3] = {r, g, b};
  while (depth > 0) {
    const Deferred next = stack[--depth];
    if (bestDiff <= next.planeDistance) continue;
    int k = next.node;
    while (k < 256) {
      // Written without branches: which side the pixel falls on is as good
      // as random, and a mispredicted jump at every level costs more than
      // the whole step.
      const int value = rgb[std::min<int>(table.splitChannel[k], 2)];
      const int split = table.splitValue[k];
      const int far = value >= split ? 0 : 1;
      stack[depth++] = {k * 2 + far, std::abs(value - split)};
      k = k * 2 + 1 - far;
    }
    const int index = k - 256;
    if (index == 0) continue;
    const int diff = std::abs(r - table.red[index]) + std::abs(g - table.green[index]) +
                     std::abs(b - table.blue[index]);
    if (diff < bestDiff) {
      bestDiff = diff;
      bestIndex = index;
    }
  }
}

void gifMedianPartition(uint8_t* pixels, int64_t left, int64_t right, int channel,
                        int64_t neededCenter) {
  auto swapPixels = [pixels](int64_t a, int64_t b) {
    uint32_t pa, pb;
    std::memcpy(&pa, pixels + a * 4, 4);
    std::memcpy(&pb, pixels + b * 4, 4);
    std::memcpy(pixels + a * 4, &pb, 4);
    std::memcpy(pixels + b * 4, &pa, 4);
  };
  while (right - left > 1) {
    const int64_t pivotIndex = left + (right - left) / 2;
    const uint8_t pivot = pixels[pivotIndex * 4 + channel];
    swapPixels(pivotIndex, right - 1);
    // Lomuto's sweep: pixels below the pivot are swapped to the store
    // position, and so is every second pixel equal to it, so a run of equal
    // values is halved instead of landing all on one side.
    int64_t store = left;
    bool sendEqual = false;
    for (int64_t i = left; i < right - 1; ++i) {
      const uint8_t value = pixels[i * 4 + channel];
      if (value < pivot) {
        swapPixels(i, store++);
      } else if (value == pivot) {
        if (sendEqual) swapPixels(i, store++);
        sendEqual = !sendEqual;
      }
    }
    swapPixels(store, right - 1);
    if (store > neededCenter) {
      right = store;
    } else if (store < neededCenter) {
      left = store + 1;
    } else {
      return;
    }
  }
}

void gifSplitPaletteRange(uint8_t* pixels, int64_t count, int firstEntry, int lastEntry,
                          int splitEntry, int splitDistance, int node, GifColorTable& table) {
  if (count <= 0 || lastEntry <= firstEntry) return;
  if (lastEntry == firstEntry + 1) {
    // The rounded mean of the pixels: (sum + count / 2) / count per channel.
    int64_t sum[3] = {0, 0, 0};
    for (int64_t i = 0; i < count; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += pixels[i * 4 + c];
    table.red[firstEntry] = uint8_t((sum[0] + count / 2) / count);
    table.green[firstEntry] = uint8_t((sum[1] + count / 2) / count);
    table.blue[firstEntry] = uint8_t((sum[2] + count / 2) / count);
    return;
  }

  uint8_t low[3] = {255, 255, 255};
  uint8_t high[3] = {0, 0, 0};
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + i * 4;
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], p[c]);
      high[c] = std::max(high[c], p[c]);
    }
  }
  const int rangeR = high[0] - low[0];
  const int rangeG = high[1] - low[1];
  const int rangeB = high[2] - low[2];
  int channel = 1;
  if (rangeR > rangeG && rangeR > rangeB) {
    channel = 0;
  } else if (rangeB > rangeG) {
    channel = 2;
  }

  // count x (splitEntry - firstEntry) / (lastEntry - firstEntry) < count, as
  // splitEntry lies below lastEntry.
  const int64_t firstCount = count * (splitEntry - firstEntry) / (lastEntry - firstEntry);
  gifMedianPartition(pixels, 0, count, channel, firstCount);
  table.splitChannel[node] = uint8_t(channel);
  table.splitValue[node] = pixels[firstCount * 4 + channel];

  const int half = splitDistance / 2;
  auto buildFirst = [&] {
    gifSplitPaletteRange(pixels, firstCount, firstEntry, splitEntry, splitEntry - splitDistance,
                         half, node * 2, table);
  };
  auto buildSecond = [&] {
    gifSplitPaletteRange(pixels + firstCount * 4, count - firstCount, splitEntry, lastEntry,
                         splitEntry + splitDistance, half, node * 2 + 1, table);
  };
  if (count >= kParallelSplitPixels) {
    // The halves touch disjoint pixels, nodes and entries.
    qb::parallelForRows(2, [&](int part) { part == 0 ? buildFirst() : buildSecond(); });
  } else {
    buildFirst();
    buildSecond();
  }
}
