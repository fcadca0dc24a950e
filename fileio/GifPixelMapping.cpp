#include "fileio/GifPixelMapping.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ParallelFor.h"

// The tree search visits some twenty nodes per pixel, most of them behind an
// unpredictable branch, which makes it the slowest step of writing a frame of
// many colours. A median-cut tree gives the same answers a faster way:
//
// 1. In a tree where every entry lies on its side of each split above it
//    (treeKeepsSplitSides), the search returns the first entry, in the order
//    it walks the tree for this pixel, among the entries at the smallest
//    distance D. It cannot skip that entry: it skips a child only when the
//    best distance so far is at most the pixel's distance to the split, which
//    for a child holding an entry at distance D is at most D, while the best
//    so far stays above D until that entry is found.
// 2. So the answer is: the smallest distance over entries 1 to 255, ties going
//    to the entry the walk reaches first (visitedFirst). Only entries that can
//    be nearest for some colour of the pixel's cell of the RGB cube need to be
//    measured: those whose smallest distance to the cell is at most the
//    smallest, over all entries, of the largest distance to the cell.
//
// Trees that break the condition of step 1 fall back to the search itself.

namespace {

constexpr int kCellShift = 4;  // cells of 16 x 16 x 16 colours
constexpr int kCellSide = 1 << kCellShift;
constexpr int kCellsPerChannel = 256 / kCellSide;
constexpr int kCellCount = kCellsPerChannel * kCellsPerChannel * kCellsPerChannel;

int cellOf(const uint8_t* pixel) {
  return ((pixel[0] >> kCellShift) * kCellsPerChannel + (pixel[1] >> kCellShift)) *
             kCellsPerChannel +
         (pixel[2] >> kCellShift);
}

int channelOf(const GifColorTable& table, int node) { return std::min<int>(table.splitChannel[node], 2); }

// True when every entry under each internal node lies on its side of the
// node's split: under child 2k the split channel is at most the split value,
// under 2k + 1 at least. Entry 0 is never chosen and does not count. A median
// cut that gives every entry at least one pixel always builds such a tree.
bool treeKeepsSplitSides(const GifColorTable& table) {
  if (table.exactMode) return false;
  uint8_t low[512][3];
  uint8_t high[512][3];
  bool any[512];
  for (int n = 256; n < 512; ++n) {
    const int index = n - 256;
    any[n] = index != 0;
    low[n][0] = high[n][0] = table.red[index];
    low[n][1] = high[n][1] = table.green[index];
    low[n][2] = high[n][2] = table.blue[index];
  }
  for (int k = 255; k >= 1; --k) {
    const int a = 2 * k, b = 2 * k + 1;
    const int channel = table.splitChannel[k];
    const int split = table.splitValue[k];
    if (channel > 2) return false;
    if (any[a] && high[a][channel] > split) return false;
    if (any[b] && low[b][channel] < split) return false;
    any[k] = any[a] || any[b];
    for (int c = 0; c < 3; ++c) {
      low[k][c] = !any[a] ? low[b][c] : !any[b] ? low[a][c] : std::min(low[a][c], low[b][c]);
      high[k][c] = !any[a] ? high[b][c] : !any[b] ? high[a][c] : std::max(high[a][c], high[b][c]);
    }
  }
  return true;
}

// True when the search for colour rgb reaches entry a before entry b (a != b):
// at the node where their paths part, a lies in the child searched first.
bool visitedFirst(const GifColorTable& table, const int rgb[3], int a, int b) {
  const int leafA = 256 + a;
  const int leafB = 256 + b;
  const int shift = 32 - __builtin_clz(unsigned(leafA ^ leafB));
  const int node = leafA >> shift;
  const int nearChild = 2 * node + (rgb[channelOf(table, node)] >= table.splitValue[node] ? 1 : 0);
  return (leafA >> (shift - 1)) == nearChild;
}

// The entries that can be nearest for some colour of the cell, in index order.
// Plain loops over the entries, so the compiler can run them in vectors.
int cellCandidates(const GifColorTable& table, int cell, uint8_t* out) {
  const int low[3] = {(cell / (kCellsPerChannel * kCellsPerChannel)) * kCellSide,
                      (cell / kCellsPerChannel % kCellsPerChannel) * kCellSide,
                      (cell % kCellsPerChannel) * kCellSide};
  const uint8_t* channels[3] = {table.red, table.green, table.blue};
  int16_t nearest[256] = {};
  int16_t farthest[256] = {};
  for (int c = 0; c < 3; ++c) {
    const int16_t lo = int16_t(low[c]);
    const int16_t hi = int16_t(low[c] + kCellSide - 1);
    const uint8_t* v = channels[c];
    for (int e = 0; e < 256; ++e) {
      const int16_t x = v[e];
      const int16_t below = int16_t(lo - x), above = int16_t(x - hi);
      nearest[e] = int16_t(nearest[e] + std::max<int16_t>(std::max(below, above), 0));
      farthest[e] = int16_t(farthest[e] + std::max<int16_t>(int16_t(x - lo), int16_t(hi - x)));
    }
  }
  int16_t bound = 32767;
  for (int e = 1; e < 256; ++e) bound = std::min(bound, farthest[e]);
  int count = 0;
  for (int e = 1; e < 256; ++e)
    if (nearest[e] <= bound) out[count++] = uint8_t(e);
  return count;
}

int nearestAmong(const GifColorTable& table, const uint8_t* pixel, const uint8_t* candidates,
                 int count) {
  const int rgb[3] = {pixel[0], pixel[1], pixel[2]};
  int bestIndex = 0;
  int bestDiff = 1 << 30;
  for (int k = 0; k < count; ++k) {
    const int e = candidates[k];
    const int diff = std::abs(rgb[0] - table.red[e]) + std::abs(rgb[1] - table.green[e]) +
                     std::abs(rgb[2] - table.blue[e]);
    if (diff < bestDiff || (diff == bestDiff && visitedFirst(table, rgb, e, bestIndex))) {
      bestDiff = diff;
      bestIndex = e;
    }
  }
  return bestIndex;
}

// A direct-mapped cache per thread of (frame stamp, RGB) -> index, for frames
// of few colours. The stamp makes entries of earlier frames misses without
// clearing the cache.
class NearestCache {
 public:
  static uint32_t newStamp() {
    static std::atomic<uint32_t> next{1};
    uint32_t stamp = next.fetch_add(1);
    if (stamp == 0) stamp = next.fetch_add(1);  // zeroed slots must never match
    return stamp;
  }
  template <typename Find>
  static uint8_t lookup(uint32_t stamp, const uint8_t* pixel, Find&& find) {
    thread_local uint64_t slots[size_t(1) << kBits] = {};
    const uint32_t rgb = (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[2];
    const uint64_t key = (uint64_t(stamp) << 32) | (uint64_t(rgb) << 8);
    uint64_t& slot = slots[(rgb * 2654435761u) >> (32 - kBits)];
    if ((slot & ~uint64_t(0xFF)) == key) return uint8_t(slot);
    const uint8_t index = find();
    slot = key | index;
    return index;
  }

 private:
  static constexpr uint32_t kBits = 13;
};

}  // namespace

void gifMapPixels(const uint8_t* image, int width, int height, const GifColorTable& table,
                  uint8_t* indices) {
  const uint32_t stamp = NearestCache::newStamp();
  auto rowPixels = [&](int y) { return image + size_t(y) * size_t(width) * 4; };

  if (!treeKeepsSplitSides(table)) {
    qb::parallelForRows(height, [&](int y) {
      const uint8_t* p = rowPixels(y);
      uint8_t* out = indices + size_t(y) * size_t(width);
      for (int x = 0; x < width; ++x, p += 4) {
        out[x] = p[3] == 0 ? 0 : NearestCache::lookup(stamp, p, [&] {
          int bestIndex = 0;
          int bestDiff = 1000000;
          gifNearestPaletteIndex(table, p[0], p[1], p[2], bestIndex, bestDiff, 1);
          return uint8_t(bestIndex);
        });
      }
    });
    return;
  }

  // The cells the frame's opaque pixels fall in, then their candidate lists.
  std::unique_ptr<std::atomic<uint8_t>[]> used(new std::atomic<uint8_t>[kCellCount]());
  qb::parallelForRows(height, [&](int y) {
    const uint8_t* p = rowPixels(y);
    for (int x = 0; x < width; ++x, p += 4)
      if (p[3] != 0) used[size_t(cellOf(p))].store(1, std::memory_order_relaxed);
  });
  std::vector<int> slotOfCell(kCellCount, -1);
  std::vector<int> usedCells;
  for (int cell = 0; cell < kCellCount; ++cell) {
    if (used[size_t(cell)].load(std::memory_order_relaxed)) {
      slotOfCell[size_t(cell)] = int(usedCells.size());
      usedCells.push_back(cell);
    }
  }
  // Kept from frame to frame: a fresh megabyte per frame would cost a page
  // fault for every 4 KB of it. (The lambdas below run on other threads: they
  // see this thread's vectors through the references.)
  thread_local std::vector<uint8_t> keptCandidates;
  thread_local std::vector<int> keptCounts;
  std::vector<uint8_t>& candidates = keptCandidates;
  std::vector<int>& candidateCount = keptCounts;
  candidates.resize(usedCells.size() * 256);
  candidateCount.resize(usedCells.size());
  qb::parallelForRows(int(usedCells.size()), [&](int slot) {
    candidateCount[size_t(slot)] =
        cellCandidates(table, usedCells[size_t(slot)], candidates.data() + size_t(slot) * 256);
  });

  qb::parallelForRows(height, [&](int y) {
    const uint8_t* p = rowPixels(y);
    uint8_t* out = indices + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x, p += 4) {
      if (p[3] == 0) {
        out[x] = 0;
        continue;
      }
      out[x] = NearestCache::lookup(stamp, p, [&] {
        const size_t slot = size_t(slotOfCell[size_t(cellOf(p))]);
        return uint8_t(nearestAmong(table, p, candidates.data() + slot * 256,
                                    candidateCount[slot]));
      });
    }
  });
}
