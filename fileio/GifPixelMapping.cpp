#include "fileio/GifPixelMapping.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <emmintrin.h>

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

// Scratch buffers only grow: shrinking and growing again would clear the
// regrown part for every frame, while every element used is written first.
template <typename T>
void growTo(std::vector<T>& buffer, size_t size) {
  if (buffer.size() < size) buffer.resize(size);
}

uint32_t loadPixel(const uint8_t* pixel) {
  uint32_t word;
  std::memcpy(&word, pixel, 4);
  return word;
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
  // Per entry, the smallest and the largest distance to the cell, summed over
  // the channels, eight entries at a time in 16-bit lanes.
  alignas(16) int16_t nearest[256];
  const __m128i zero = _mm_setzero_si128();
  __m128i bounds = _mm_set1_epi16(32767);
  for (int e = 0; e < 256; e += 8) {
    __m128i near = zero, far = zero;
    for (int c = 0; c < 3; ++c) {
      const __m128i lo = _mm_set1_epi16(int16_t(low[c]));
      const __m128i hi = _mm_set1_epi16(int16_t(low[c] + kCellSide - 1));
      const __m128i x = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(channels[c] + e)), zero);
      near = _mm_add_epi16(
          near, _mm_max_epi16(_mm_max_epi16(_mm_sub_epi16(lo, x), _mm_sub_epi16(x, hi)), zero));
      far = _mm_add_epi16(far, _mm_max_epi16(_mm_sub_epi16(x, lo), _mm_sub_epi16(hi, x)));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(nearest + e), near);
    // Entry 0 never counts.
    if (e == 0) far = _mm_insert_epi16(far, 32767, 0);
    bounds = _mm_min_epi16(bounds, far);
  }
  bounds = _mm_min_epi16(bounds, _mm_shuffle_epi32(bounds, _MM_SHUFFLE(1, 0, 3, 2)));
  bounds = _mm_min_epi16(bounds, _mm_shuffle_epi32(bounds, _MM_SHUFFLE(2, 3, 0, 1)));
  bounds = _mm_min_epi16(bounds, _mm_shufflelo_epi16(bounds, _MM_SHUFFLE(2, 3, 0, 1)));
  const int16_t bound = int16_t(_mm_extract_epi16(bounds, 0));
  // The entries with nearest <= bound, 16 at a time as bits; entry 0 never.
  int count = 0;
  const __m128i limit = _mm_set1_epi16(bound);
  for (int e = 0; e < 256; e += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nearest + e));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nearest + e + 8));
    // nearest <= bound is !(nearest > bound); packing keeps the 0 / -1 masks.
    const __m128i over = _mm_packs_epi16(_mm_cmpgt_epi16(a, limit), _mm_cmpgt_epi16(b, limit));
    uint32_t bits = ~uint32_t(_mm_movemask_epi8(over)) & 0xFFFF;
    if (e == 0) bits &= ~1u;
    for (; bits != 0; bits &= bits - 1) out[count++] = uint8_t(e + __builtin_ctz(bits));
  }
  return count;
}

// Padding of the candidate lanes: farther from every pixel than any entry,
// and three of its distances still fit in 16 bits.
constexpr int16_t kFarLane = 0x2000;

// The entry the tree search gives for the pixel among a cell's candidates:
// the smallest distance, ties going to the entry the search reaches first.
int nearestInLanes(const GifColorTable& table, const GifMappingScratch& lanes, int slot,
                   const uint8_t* pixel) {
  const int start = lanes.laneStart[size_t(slot)];
  const int count = lanes.candidateCounts[size_t(slot)];
  const int chunks = (count + 7) / 8;
  const __m128i r = _mm_set1_epi16(pixel[0]);
  const __m128i g = _mm_set1_epi16(pixel[1]);
  const __m128i b = _mm_set1_epi16(pixel[2]);
  auto distances = [&](int chunk) {
    const size_t at = size_t(start) + size_t(chunk) * 8;
    auto absDiff = [](__m128i x, const int16_t* y) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
      return _mm_max_epi16(_mm_sub_epi16(x, v), _mm_sub_epi16(v, x));
    };
    return _mm_add_epi16(_mm_add_epi16(absDiff(r, lanes.laneRed.data() + at),
                                       absDiff(g, lanes.laneGreen.data() + at)),
                         absDiff(b, lanes.laneBlue.data() + at));
  };
  // Distances are at most 3 x 0x2000 + 765, well inside 16 bits.
  __m128i least = _mm_set1_epi16(0x7FFF);
  __m128i kept[32];
  for (int c = 0; c < chunks; ++c) {
    kept[c] = distances(c);
    least = _mm_min_epi16(least, kept[c]);
  }
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm_min_epi16(least, _mm_shuffle_epi32(least, _MM_SHUFFLE(2, 3, 0, 1)));
  least = _mm_min_epi16(least, _mm_shufflelo_epi16(_mm_shufflehi_epi16(least, _MM_SHUFFLE(2, 3, 0, 1)),
                                                   _MM_SHUFFLE(2, 3, 0, 1)));
  const int rgb[3] = {pixel[0], pixel[1], pixel[2]};
  int best = -1;
  for (int c = 0; c < chunks; ++c) {
    const __m128i same = _mm_cmpeq_epi16(kept[c], least);
    uint32_t bits = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(same, _mm_setzero_si128())));
    for (; bits != 0; bits &= bits - 1) {
      const int e = lanes.laneEntry[size_t(start) + size_t(c) * 8 + size_t(__builtin_ctz(bits))];
      if (best < 0 || visitedFirst(table, rgb, e, best)) best = e;
    }
  }
  return best;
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
  GifMappingScratch scratch;
  gifMapPixels(image, width, height, table, indices, scratch);
}

void gifMapPixels(const uint8_t* image, int width, int height, const GifColorTable& table,
                  uint8_t* indices, GifMappingScratch& scratch) {
  const uint32_t stamp = NearestCache::newStamp();
  auto rowPixels = [&](int y) { return image + size_t(y) * size_t(width) * 4; };

  if (!treeKeepsSplitSides(table)) {
    qb::parallelForRows(height, [&](int y) {
      const uint8_t* p = rowPixels(y);
      uint8_t* out = indices + size_t(y) * size_t(width);
      uint32_t last = 0;
      uint8_t lastIndex = 0;
      for (int x = 0; x < width; ++x, p += 4) {
        const uint32_t word = loadPixel(p);
        if (word != last) {
          last = word;
          lastIndex = p[3] == 0 ? 0 : NearestCache::lookup(stamp, p, [&] {
            int bestIndex = 0;
            int bestDiff = 1000000;
            gifNearestPaletteIndex(table, p[0], p[1], p[2], bestIndex, bestDiff, 1);
            return uint8_t(bestIndex);
          });
        }
        out[x] = lastIndex;
      }
    });
    return;
  }

  // The cells the frame's opaque pixels fall in, then their candidate lists.
  std::unique_ptr<std::atomic<uint8_t>[]> used(new std::atomic<uint8_t>[kCellCount]());
  qb::parallelForRows(height, [&](int y) {
    const uint8_t* p = rowPixels(y);
    uint32_t last = 0;  // a transparent pixel marks nothing
    for (int x = 0; x < width; ++x, p += 4) {
      const uint32_t word = loadPixel(p);
      if (word == last) continue;
      last = word;
      if (p[3] != 0) used[size_t(cellOf(p))].store(1, std::memory_order_relaxed);
    }
  });
  std::vector<int> slotOfCell(kCellCount, -1);
  std::vector<int> usedCells;
  for (int cell = 0; cell < kCellCount; ++cell) {
    if (used[size_t(cell)].load(std::memory_order_relaxed)) {
      slotOfCell[size_t(cell)] = int(usedCells.size());
      usedCells.push_back(cell);
    }
  }
  std::vector<uint8_t>& candidates = scratch.candidates;
  std::vector<int>& candidateCount = scratch.candidateCounts;
  growTo(candidates, usedCells.size() * 256);
  growTo(candidateCount, usedCells.size());
  qb::parallelForRows(int(usedCells.size()), [&](int slot) {
    candidateCount[size_t(slot)] =
        cellCandidates(table, usedCells[size_t(slot)], candidates.data() + size_t(slot) * 256);
  });
  int total = 0;
  growTo(scratch.laneStart, usedCells.size());
  for (size_t slot = 0; slot < usedCells.size(); ++slot) {
    scratch.laneStart[slot] = total;
    total += (candidateCount[slot] + 7) / 8 * 8;
  }
  growTo(scratch.laneRed, size_t(total));
  growTo(scratch.laneGreen, size_t(total));
  growTo(scratch.laneBlue, size_t(total));
  growTo(scratch.laneEntry, size_t(total));
  qb::parallelForRows(int(usedCells.size()), [&](int slot) {
    const size_t at = size_t(scratch.laneStart[size_t(slot)]);
    const int count = candidateCount[size_t(slot)];
    const uint8_t* list = candidates.data() + size_t(slot) * 256;
    for (int k = 0; k < (count + 7) / 8 * 8; ++k) {
      const bool real = k < count;
      const int e = real ? list[k] : 0;
      scratch.laneEntry[at + size_t(k)] = uint8_t(e);
      scratch.laneRed[at + size_t(k)] = real ? int16_t(table.red[e]) : kFarLane;
      scratch.laneGreen[at + size_t(k)] = real ? int16_t(table.green[e]) : kFarLane;
      scratch.laneBlue[at + size_t(k)] = real ? int16_t(table.blue[e]) : kFarLane;
    }
  });

  qb::parallelForRows(height, [&](int y) {
    const uint8_t* p = rowPixels(y);
    uint8_t* out = indices + size_t(y) * size_t(width);
    // A pixel equal to the one before it (alpha too) gets the same index.
    uint32_t last = 0;
    uint8_t lastIndex = 0;
    for (int x = 0; x < width; ++x, p += 4) {
      const uint32_t word = loadPixel(p);
      if (word != last) {
        last = word;
        lastIndex = p[3] == 0 ? 0 : NearestCache::lookup(stamp, p, [&] {
          return uint8_t(nearestInLanes(table, scratch, slotOfCell[size_t(cellOf(p))], p));
        });
      }
      out[x] = lastIndex;
    }
  });
}
