#include "fileio/GifColorTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>
#include <immintrin.h>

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

// Which of 16 pixels have their channel byte below and equal to the pivot, as
// bits in pixel order. The channel byte of a pixel read as a little-endian
// 32-bit word sits at bit 8 x channel (shift).
struct PivotBits {
  uint32_t below;
  uint32_t equal;
};

PivotBits compareSixteen(const uint8_t* pixels, __m128i shift, __m128i pivotLanes) {
  const __m128i low = _mm_set1_epi32(0xFF);
  __m128i words[4];
  for (int k = 0; k < 4; ++k) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k * 16));
    words[k] = _mm_and_si128(_mm_srl_epi32(w, shift), low);
  }
  // Values 0..255 pack to 16-bit lanes unchanged; so do the comparison masks
  // (0 or -1) to bytes.
  const __m128i first = _mm_packs_epi32(words[0], words[1]);
  const __m128i second = _mm_packs_epi32(words[2], words[3]);
  const __m128i below = _mm_packs_epi16(_mm_cmplt_epi16(first, pivotLanes),
                                        _mm_cmplt_epi16(second, pivotLanes));
  const __m128i equal = _mm_packs_epi16(_mm_cmpeq_epi16(first, pivotLanes),
                                        _mm_cmpeq_epi16(second, pivotLanes));
  return {uint32_t(_mm_movemask_epi8(below)), uint32_t(_mm_movemask_epi8(equal))};
}

// The sums of the R, G and B bytes of count pixels, added to sum. Four pixels
// at a time: masking all but one channel's byte of each pixel and summing the
// 16 bytes' absolute differences from 0 gives that channel's sum in two
// 64-bit halves.
void channelSums(const uint8_t* pixels, int64_t count, int64_t sum[3]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i totals[3] = {zero, zero, zero};
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    for (int c = 0; c < 3; ++c) {
      const __m128i mask = _mm_set1_epi32(0xFF << (8 * c));
      totals[c] = _mm_add_epi64(totals[c], _mm_sad_epu8(_mm_and_si128(v, mask), zero));
    }
  }
  for (int c = 0; c < 3; ++c) {
    alignas(16) int64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), totals[c]);
    sum[c] += halves[0] + halves[1];
  }
  for (; i < count; ++i)
    for (int c = 0; c < 3; ++c) sum[c] += pixels[i * 4 + c];
}

// Lowers low and raises high to the smallest and largest R, G and B bytes of
// count pixels, four pixels at a time.
void channelBounds(const uint8_t* pixels, int64_t count, uint8_t low[3], uint8_t high[3]) {
  __m128i least = _mm_set1_epi8(-1);
  __m128i most = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    least = _mm_min_epu8(least, v);
    most = _mm_max_epu8(most, v);
  }
  alignas(16) uint8_t lows[16];
  alignas(16) uint8_t highs[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lows), least);
  _mm_store_si128(reinterpret_cast<__m128i*>(highs), most);
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], lows[k * 4 + c]);
      high[c] = std::max(high[c], highs[k * 4 + c]);
    }
  }
  for (; i < count; ++i) {
    const uint8_t* p = pixels + i * 4;
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], p[c]);
      high[c] = std::max(high[c], p[c]);
    }
  }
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

namespace {

// Lanes of eight pixels for the wide moves (see medianPartitionWide): for a
// byte of swapped lanes, compressLanes gives the swapped lanes packed to the
// front, and expandLanes, for each swapped lane, its rank among them.
struct WideLaneTables {
  alignas(32) int32_t compressLanes[256][8];
  alignas(32) int32_t expandLanes[256][8];
  WideLaneTables() {
    for (int m = 0; m < 256; ++m) {
      int rank = 0;
      for (int lane = 0; lane < 8; ++lane) {
        compressLanes[m][lane] = 0;
        expandLanes[m][lane] = 0;
      }
      for (int lane = 0; lane < 8; ++lane) {
        if (m & (1 << lane)) {
          compressLanes[m][rank] = lane;
          expandLanes[m][lane] = rank++;
        }
      }
    }
  }
};
const WideLaneTables kWideLanes;

// compareSixteen for 32 pixels with AVX2. The channel bytes are cut to bytes
// by two packing steps that work within each 128-bit half, which leaves
// four-pixel groups in the order 0 2 4 6 1 3 5 7; one permute puts them back.
__attribute__((target("avx2,popcnt"))) PivotBits compareThirtyTwoWide(const uint8_t* pixels,
                                                                     int channel,
                                                                     uint32_t pivot) {
  const __m128i shift = _mm_cvtsi32_si128(channel * 8);
  const __m256i low = _mm256_set1_epi32(0xFF);
  __m256i words[4];
  for (int k = 0; k < 4; ++k) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + k * 32));
    words[k] = _mm256_and_si256(_mm256_srl_epi32(w, shift), low);
  }
  const __m256i bytes = _mm256_permutevar8x32_epi32(
      _mm256_packus_epi16(_mm256_packs_epi32(words[0], words[1]),
                          _mm256_packs_epi32(words[2], words[3])),
      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  const __m256i pivotBytes = _mm256_set1_epi8(char(pivot));
  // Unsigned bytes: v >= pivot exactly when max(v, pivot) is v.
  const __m256i notBelow = _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, pivotBytes), bytes);
  const __m256i equal = _mm256_cmpeq_epi8(bytes, pivotBytes);
  return {~uint32_t(_mm256_movemask_epi8(notBelow)), uint32_t(_mm256_movemask_epi8(equal))};
}

// The swaps of 64 pixels at base by the bits of take when the queue of kept
// pixels before base is longer than the swaps by at least kWideSlack, so the
// store positions never reach the block: the k-th swapped pixel trades places
// with the pixel k after the store position. Eight pixels at a time, the
// queue's front is spread to where the swapped pixels were; then the swapped
// pixels, packed, are written over the queue's front. All reads come before
// the writes to the store positions: a read of a part of a store just made
// would wait for it to reach the cache. Returns the new store position.
//
// The packed writes are eight pixels wide, so up to eight pixels behind the
// swapped ones are read beforehand and written back.
constexpr int64_t kWideSlack = 8;

__attribute__((target("avx2,popcnt"))) int64_t swapBlockWide(uint8_t* pixels, int64_t base,
                                                             int64_t storeAt, uint64_t take) {
  const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  uint32_t* front = reinterpret_cast<uint32_t*>(pixels + storeAt * 4);
  __m256i packed[8];
  int counts[8];
  int taken = 0;
  for (int chunk = 0; chunk < 8; ++chunk) {
    const int m = int((take >> (chunk * 8)) & 0xFF);
    counts[chunk] = __builtin_popcount(unsigned(m));
    if (m == 0) continue;
    __m256i* blockAt = reinterpret_cast<__m256i*>(pixels + (base + chunk * 8) * 4);
    const __m256i block = _mm256_loadu_si256(blockAt);
    const __m256i queue = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(front + taken));
    packed[chunk] = _mm256_permutevar8x32_epi32(
        block, _mm256_load_si256(reinterpret_cast<const __m256i*>(kWideLanes.compressLanes[m])));
    const __m256i spread = _mm256_permutevar8x32_epi32(
        queue, _mm256_load_si256(reinterpret_cast<const __m256i*>(kWideLanes.expandLanes[m])));
    const __m256i swapped =
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(m), laneBits), laneBits);
    _mm256_storeu_si256(blockAt, _mm256_blendv_epi8(block, spread, swapped));
    taken += counts[chunk];
  }
  // Each packed store's unused lanes are covered by the next one; those of
  // the last are put back from the queue.
  const __m256i rest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(front + taken));
  int at = 0;
  for (int chunk = 0; chunk < 8; ++chunk) {
    if (counts[chunk] == 0) continue;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(front + at), packed[chunk]);
    at += counts[chunk];
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(front + taken), rest);
  return storeAt + taken;
}

// The set bits of x. Without the popcount instruction the builtin is a call
// into the compiler's library; adding bit counts in ever wider fields costs
// less.
template <bool Instruction>
__attribute__((always_inline)) inline int bitCount(uint64_t x) {
  if (Instruction) return __builtin_popcountll(x);
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return int((x * 0x0101010101010101ull) >> 56);
}

template <bool Wide>
__attribute__((always_inline)) inline void medianPartitionBody(uint8_t* pixels, int64_t left,
                                                               int64_t right, int channel,
                                                               int64_t neededCenter) {
  auto load = [pixels](int64_t i) {
    uint32_t word;
    std::memcpy(&word, pixels + i * 4, 4);
    return word;
  };
  auto store = [pixels](int64_t i, uint32_t word) { std::memcpy(pixels + i * 4, &word, 4); };
  const __m128i shift = _mm_cvtsi32_si128(channel * 8);
  while (right - left > 1) {
    const int64_t pivotIndex = left + (right - left) / 2;
    const uint32_t pivotWord = load(pivotIndex);
    const uint32_t pivot = pixels[pivotIndex * 4 + channel];
    const __m128i pivotLanes = _mm_set1_epi16(int16_t(pivot));
    store(pivotIndex, load(right - 1));
    store(right - 1, pivotWord);
    // Lomuto's sweep: pixels below the pivot are swapped to the store
    // position, and so is every second pixel equal to it, so a run of equal
    // values is halved instead of landing all on one side.
    //
    // A pixel is read by the sweep before anything is stored at its place, so
    // which pixels are swapped can be found ahead, 64 at a time, as bits: the
    // pixels below the pivot, and of those equal to it the ones after an odd
    // number of equal pixels in the sweep (the prefix parity of the equal
    // bits, carried from block to block). Only the swaps are then made, in
    // order, without a jump per pixel on where it goes.
    int64_t storeAt = left;
    uint64_t equalParity = 0;  // all ones after an odd number of equal pixels
    const int64_t end = right - 1;
    for (int64_t base = left; base < end; base += 64) {
      const int n = int(std::min<int64_t>(64, end - base));
      uint64_t below = 0;
      uint64_t equal = 0;
      int j = 0;
      if (Wide && n == 64) {
        const PivotBits first = compareThirtyTwoWide(pixels + base * 4, channel, pivot);
        const PivotBits second = compareThirtyTwoWide(pixels + (base + 32) * 4, channel, pivot);
        below = uint64_t(first.below) | (uint64_t(second.below) << 32);
        equal = uint64_t(first.equal) | (uint64_t(second.equal) << 32);
        j = 64;
      }
      for (; j + 16 <= n; j += 16) {
        const PivotBits bits = compareSixteen(pixels + (base + j) * 4, shift, pivotLanes);
        below |= uint64_t(bits.below) << j;
        equal |= uint64_t(bits.equal) << j;
      }
      for (; j < n; ++j) {
        const uint32_t value = pixels[(base + j) * 4 + channel];
        below |= uint64_t(value < pivot) << j;
        equal |= uint64_t(value == pivot) << j;
      }
      // Inclusive prefix XOR of the equal bits, then the parity before each.
      uint64_t before = equal;
      for (int step = 1; step < 64; step *= 2) before ^= before << step;
      before ^= equal ^ equalParity;
      equalParity ^= 0 - uint64_t(bitCount<Wide>(equal) & 1);
      // The swaps go by runs of consecutive swapped pixels. The pixels kept
      // since the store position form a queue: each swap sends the pixel at
      // the store position (the queue's front) to i (its back) and the
      // swapped pixel to the store position. So a run of m swaps at i with a
      // queue of q pixels moves the run to the store position unchanged and
      // leaves the queue behind it turned by m mod q: with no queue nothing
      // moves, and with a queue no longer than the run the run is moved as a
      // block, not pixel by pixel.
      uint64_t take = below | (equal & before);
      if (Wide && n == 64 && base - storeAt >= bitCount<Wide>(take) + kWideSlack) {
        storeAt = swapBlockWide(pixels, base, storeAt, take);
        continue;
      }
      if (bitCount<Wide>(take) < 40) {
        // Mostly short runs: pixel by pixel.
        for (; take != 0; take &= take - 1) {
          const int64_t i = base + __builtin_ctzll(take);
          const uint32_t word = load(i);
          store(i, load(storeAt));
          store(storeAt++, word);
        }
      }
      while (take != 0) {
        const int j = __builtin_ctzll(take);
        const uint64_t fromJ = take >> j;
        const int m = ~fromJ == 0 ? 64 - j : __builtin_ctzll(~fromJ);
        take = j + m >= 64 ? 0 : take & ~(((uint64_t(1) << m) - 1) << j);
        const int64_t i = base + j;
        const int64_t queue = i - storeAt;
        if (queue == 0) {
          storeAt += m;
        } else if (queue <= m) {
          uint32_t kept[64];
          std::memcpy(kept, pixels + storeAt * 4, size_t(queue) * 4);
          std::memmove(pixels + storeAt * 4, pixels + i * 4, size_t(m) * 4);
          storeAt += m;
          const int64_t turn = m % queue;
          std::memcpy(pixels + storeAt * 4, kept + turn, size_t(queue - turn) * 4);
          std::memcpy(pixels + (storeAt + queue - turn) * 4, kept, size_t(turn) * 4);
        } else {
          for (int k = 0; k < m; ++k) {
            const uint32_t word = load(i + k);
            store(i + k, load(storeAt));
            store(storeAt++, word);
          }
        }
      }
    }
    const uint32_t last = load(right - 1);
    store(right - 1, load(storeAt));
    store(storeAt, last);
    if (storeAt > neededCenter) {
      right = storeAt;
    } else if (storeAt < neededCenter) {
      left = storeAt + 1;
    } else {
      return;
    }
  }
}

// The partition with the wide moves and the popcount instruction, for
// processors that have them.
__attribute__((target("avx2,popcnt"))) void medianPartitionWide(uint8_t* pixels, int64_t left,
                                                                int64_t right, int channel,
                                                                int64_t neededCenter) {
  medianPartitionBody<true>(pixels, left, right, channel, neededCenter);
}

bool haveWideMoves() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

}  // namespace

void gifMedianPartition(uint8_t* pixels, int64_t left, int64_t right, int channel,
                        int64_t neededCenter) {
  static const bool wide = haveWideMoves();
  if (wide) {
    medianPartitionWide(pixels, left, right, channel, neededCenter);
  } else {
    gifMedianPartitionBaseline(pixels, left, right, channel, neededCenter);
  }
}

void gifMedianPartitionBaseline(uint8_t* pixels, int64_t left, int64_t right, int channel,
                                int64_t neededCenter) {
  medianPartitionBody<false>(pixels, left, right, channel, neededCenter);
}

void gifSplitPaletteRange(uint8_t* pixels, int64_t count, int firstEntry, int lastEntry,
                          int splitEntry, int splitDistance, int node, GifColorTable& table) {
  if (count <= 0 || lastEntry <= firstEntry) return;
  if (lastEntry == firstEntry + 1) {
    // The rounded mean of the pixels: (sum + count / 2) / count per channel.
    int64_t sum[3] = {0, 0, 0};
    channelSums(pixels, count, sum);
    table.red[firstEntry] = uint8_t((sum[0] + count / 2) / count);
    table.green[firstEntry] = uint8_t((sum[1] + count / 2) / count);
    table.blue[firstEntry] = uint8_t((sum[2] + count / 2) / count);
    return;
  }

  uint8_t low[3] = {255, 255, 255};
  uint8_t high[3] = {0, 0, 0};
  channelBounds(pixels, count, low, high);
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
