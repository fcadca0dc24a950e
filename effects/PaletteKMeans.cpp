#include "effects/PaletteKMeans.h"

#include <immintrin.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/EffectMath.h"
#include "effects/PaletteWork.h"
#include "platform/ParallelFor.h"
#include "std_core/CompositeKernels.h"

namespace qb {

namespace {

constexpr float kMaxDistance = 195075.0f;  // 3 x 255^2

using Centres = PaletteChannels;

// The cluster of pixel p (packed, red in the low byte), -1 for none.
inline int32_t clusterOf(const Centres& c, uint32_t p) {
  const float R = float(p & 0xFF);
  const float G = float((p >> 8) & 0xFF);
  const float B = float((p >> 16) & 0xFF);
  uint32_t best = 195075u;
  int32_t index = -1;
  for (int j = 0; j < c.count; ++j) {
    const float d =
        squaredRgbDistance(R - c.r[size_t(j)], G - c.g[size_t(j)], B - c.b[size_t(j)]);
    if (!(d <= kMaxDistance)) continue;  // too far, or NaN
    const uint32_t u = uint32_t(d);
    if (u <= best) {
      best = u;
      index = j;
    }
  }
  return index;
}

// Labels of one row: the cluster of each visible pixel, -1 for transparent
// pixels and pixels without a cluster.
void labelRowPortable(const Centres& c, const uint8_t* row, int pixels, int32_t* labels) {
  for (int x = 0; x < pixels; ++x) {
    uint32_t p;
    std::memcpy(&p, row + 4 * x, 4);
    labels[x] = (p >> 24) == 0 ? -1 : clusterOf(c, p);
  }
}

// Eight pixels per step with the operations of clusterOf in the same order.
QB_AVX2_FMA void labelRowAvx2(const Centres& c, const uint8_t* row, int pixels, int32_t* labels) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256 maxDistance = _mm256_set1_ps(kMaxDistance);
  const __m256i none = _mm256_set1_epi32(-1);
  int x = 0;
  for (; x + 8 <= pixels; x += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x));
    const __m256 R = _mm256_cvtepi32_ps(_mm256_and_si256(v, byteMask));
    const __m256 G = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask));
    const __m256 B = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byteMask));
    __m256i best = _mm256_set1_epi32(195075);
    __m256i index = none;
    for (int j = 0; j < c.count; ++j) {
      const __m256 dr = _mm256_sub_ps(R, _mm256_set1_ps(c.r[size_t(j)]));
      const __m256 dg = _mm256_sub_ps(G, _mm256_set1_ps(c.g[size_t(j)]));
      const __m256 db = _mm256_sub_ps(B, _mm256_set1_ps(c.b[size_t(j)]));
      const __m256 d = _mm256_fmadd_ps(db, db, _mm256_fmadd_ps(dg, dg, _mm256_mul_ps(dr, dr)));
      const __m256i qualifies = _mm256_castps_si256(_mm256_cmp_ps(d, maxDistance, _CMP_LE_OQ));
      // Qualifying distances lie in 0..195075, so the signed comparison is exact.
      const __m256i u = _mm256_cvttps_epi32(d);
      const __m256i wins = _mm256_andnot_si256(_mm256_cmpgt_epi32(u, best), qualifies);
      best = _mm256_blendv_epi8(best, u, wins);
      index = _mm256_blendv_epi8(index, _mm256_set1_epi32(j), wins);
    }
    const __m256i transparent = _mm256_cmpeq_epi32(_mm256_srli_epi32(v, 24), _mm256_setzero_si256());
    index = _mm256_blendv_epi8(index, none, transparent);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(labels + x), index);
  }
  labelRowPortable(c, row + 4 * x, pixels - x, labels + x);
}

// Up to four clusters' sums: sum = fma(component, 1 / count, sum) over each
// cluster's gathered pixels in order, each cluster its own chain.
constexpr int kSumLanes = 4;
struct ClusterSums {
  const uint32_t* src[kSumLanes] = {};
  int32_t len[kSumLanes] = {};
  double inv[kSumLanes] = {};
  double r[kSumLanes] = {}, g[kSumLanes] = {}, b[kSumLanes] = {};
};

void sumClustersPortable(ClusterSums& s) {
  for (int k = 0; k < kSumLanes; ++k) {
    double r = 0.0, g = 0.0, b = 0.0;
    const double inv = s.inv[k];
    for (int32_t i = 0; i < s.len[k]; ++i) {
      const uint32_t p = s.src[k][i];
      r = std::fma(double(p & 0xFF), inv, r);
      g = std::fma(double((p >> 8) & 0xFF), inv, g);
      b = std::fma(double((p >> 16) & 0xFF), inv, b);
    }
    s.r[k] = r;
    s.g[k] = g;
    s.b[k] = b;
  }
}

// The four chains side by side, one per lane of a vector, so that their
// latencies overlap. A lane whose cluster has no more pixels adds 0 x 0,
// which leaves its sum (never -0) exactly as it is. Each lane performs the
// same fused operations in the same order as the portable code.
QB_AVX2_FMA void sumClustersAvx2(ClusterSums& s) {
  static const uint32_t kNoPixel = 0;
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  __m256d r = _mm256_setzero_pd(), g = _mm256_setzero_pd(), b = _mm256_setzero_pd();
  int32_t done = 0;
  for (;;) {
    int32_t next = INT32_MAX;
    for (int k = 0; k < kSumLanes; ++k)
      if (s.len[k] > done) next = std::min(next, s.len[k]);
    if (next == INT32_MAX) break;
    // Between `done` and `next` the same lanes are running.
    const uint32_t* src[kSumLanes];
    int32_t indexMask[kSumLanes];
    double inv[kSumLanes];
    for (int k = 0; k < kSumLanes; ++k) {
      const bool running = s.len[k] >= next;
      src[k] = running ? s.src[k] : &kNoPixel;
      indexMask[k] = running ? -1 : 0;
      inv[k] = running ? s.inv[k] : 0.0;
    }
    const __m256d invV = _mm256_loadu_pd(inv);
    for (int32_t i = done; i < next; ++i) {
      const __m128i px = _mm_set_epi32(
          int(src[3][i & indexMask[3]]), int(src[2][i & indexMask[2]]),
          int(src[1][i & indexMask[1]]), int(src[0][i & indexMask[0]]));
      r = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_and_si128(px, byteMask)), invV, r);
      g = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(px, 8), byteMask)),
                          invV, g);
      b = _mm256_fmadd_pd(_mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(px, 16), byteMask)),
                          invV, b);
    }
    done = next;
  }
  _mm256_storeu_pd(s.r, r);
  _mm256_storeu_pd(s.g, g);
  _mm256_storeu_pd(s.b, b);
}

// Rows of one block, its pixels per cluster and where they go in the
// gathered buffer.
struct Block {
  int firstRow = 0;
  int endRow = 0;
  std::vector<int32_t> counts;
  std::vector<int32_t> offsets;
};

}  // namespace

template <typename Label>
GrowArray<LxRGBColor> PaletteKMeans::stepWithLabels(const IntImage& image,
                                                    const GrowArray<LxRGBColor>& palette,
                                                    Label* labels) {
  const Centres centres(palette);
  const int m = centres.count;
  const int width = image.width;
  const int height = image.height;
  const size_t stride = size_t(width) * 4;
  const bool avx2 = bestKernelLevel() == KernelLevel::Avx2Fma;

  std::vector<Block> blocks(static_cast<size_t>(rowBlockCount(height)));

  // 1. Labels and per-block counts, blocks in parallel.
  forEachRowBlock(height, [&](int k, int firstRow, int endRow) {
    Block& block = blocks[size_t(k)];
    block.firstRow = firstRow;
    block.endRow = endRow;
    // Four sets of counters taken in turn, so that runs of one label do not
    // wait on each other's increments; label -1 counts in a spare slot.
    const size_t lanes = size_t(m) + 1;
    std::vector<int32_t> counts(4 * lanes, 0);
    std::vector<int32_t> rowLabels(static_cast<size_t>(width));
    for (int y = block.firstRow; y < block.endRow; ++y) {
      const uint8_t* row = image.data + size_t(y) * stride;
      int32_t* const rl = rowLabels.data();
      if (avx2) {
        labelRowAvx2(centres, row, width, rl);
      } else {
        labelRowPortable(centres, row, width, rl);
      }
      Label* out = labels + size_t(y) * size_t(width);
      for (int x = 0; x < width; ++x) out[x] = Label(rl[x]);
      int32_t* const c = counts.data() + 1;
      const ptrdiff_t set = ptrdiff_t(lanes);
      int x = 0;
      for (; x + 4 <= width; x += 4) {
        ++c[rl[x]];
        ++c[set + rl[x + 1]];
        ++c[2 * set + rl[x + 2]];
        ++c[3 * set + rl[x + 3]];
      }
      for (; x < width; ++x) ++c[rl[x]];
    }
    block.counts.assign(size_t(m), 0);
    for (size_t j = 0; j < size_t(m); ++j)
      block.counts[j] = counts[j + 1] + counts[lanes + j + 1] + counts[2 * lanes + j + 1] +
                        counts[3 * lanes + j + 1];
  });

  // 2. Each cluster's slice of the gathered pixels, and each block's place in it.
  std::vector<int64_t> clusterStart(size_t(m) + 1, 0);
  std::vector<int32_t> clusterCount(static_cast<size_t>(m), 0);
  for (Block& block : blocks) block.offsets.resize(size_t(m));
  for (int j = 0; j < m; ++j) {
    int64_t at = clusterStart[size_t(j)];
    for (Block& block : blocks) {
      block.offsets[size_t(j)] = int32_t(at);
      at += block.counts[size_t(j)];
    }
    clusterStart[size_t(j) + 1] = at;
    clusterCount[size_t(j)] = int32_t(at - clusterStart[size_t(j)]);
  }

  // 3. Gather the pixels cluster by cluster, in buffer order within each.
  uint32_t* const gathered = gatheredBuffer(size_t(clusterStart[size_t(m)]));
  const Label none = Label(-1);
  parallelForRows(int(blocks.size()), [&](int k) {
    Block& block = blocks[size_t(k)];
    // Offsets of a type the pixel stores cannot alias.
    std::vector<size_t> at(block.offsets.begin(), block.offsets.end());
    for (int y = block.firstRow; y < block.endRow; ++y) {
      const uint8_t* row = image.data + size_t(y) * stride;
      const Label* rowLabels = labels + size_t(y) * size_t(width);
      for (int x = 0; x < width; ++x) {
        const Label l = rowLabels[x];
        if (l == none) continue;
        uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        gathered[at[size_t(l)]++] = p;
      }
    }
  });

  // 4. The means. Up to four clusters advance side by side, and groups of
  // clusters run in parallel.
  GrowArray<LxRGBColor> result;
  for (int j = 0; j < m; ++j) result.append(LxRGBColor(0.0f, 0.0f, 0.0f, 255.0f));
  const int concurrency = std::max(1, tbb::this_task_arena::max_concurrency());
  const int groups = std::max((m + kSumLanes - 1) / kSumLanes, std::min(m, concurrency));
  parallelForRows(groups, [&](int gIndex) {
    const int first = int(int64_t(m) * gIndex / groups);
    const int end = int(int64_t(m) * (gIndex + 1) / groups);
    for (int c0 = first; c0 < end; c0 += kSumLanes) {
      const int lanes = std::min(kSumLanes, end - c0);
      ClusterSums sums;
      for (int k = 0; k < lanes; ++k) {
        const int j = c0 + k;
        sums.src[k] = gathered + clusterStart[size_t(j)];
        sums.len[k] = clusterCount[size_t(j)];
        sums.inv[k] = sums.len[k] > 0 ? 1.0 / double(sums.len[k]) : 0.0;
      }
      if (avx2) {
        sumClustersAvx2(sums);
      } else {
        sumClustersPortable(sums);
      }
      for (int k = 0; k < lanes; ++k) {
        if (sums.len[k] > 0)
          result[c0 + k] =
              LxRGBColor(float(sums.r[k]), float(sums.g[k]), float(sums.b[k]), 255.0f);
      }
    }
  });
  return result;
}

uint32_t* PaletteKMeans::gatheredBuffer(size_t count) {
  if (count > gatheredCapacity_) {
    gathered_.reset(new uint32_t[count]);
    gatheredCapacity_ = count;
  }
  return gathered_.get();
}

GrowArray<LxRGBColor> PaletteKMeans::step(const IntImage& image,
                                          const GrowArray<LxRGBColor>& palette) {
  if (!isRgba8Image(image) || palette.count < 1) return palette;
  const size_t pixels = size_t(image.width) * size_t(image.height);
  if (palette.count < 255) {
    if (pixels > labels8Capacity_) {
      labels8_.reset(new uint8_t[pixels]);
      labels8Capacity_ = pixels;
    }
    return stepWithLabels(image, palette, labels8_.get());
  }
  if (palette.count < 65535) {
    if (pixels > labels16Capacity_) {
      labels16_.reset(new uint16_t[pixels]);
      labels16Capacity_ = pixels;
    }
    return stepWithLabels(image, palette, labels16_.get());
  }
  if (pixels > labels32Capacity_) {
    labels32_.reset(new uint32_t[pixels]);
    labels32Capacity_ = pixels;
  }
  return stepWithLabels(image, palette, labels32_.get());
}

GrowArray<LxRGBColor> quantizeColors(const IntImage& image, const GrowArray<LxRGBColor>& palette) {
  PaletteKMeans kmeans;
  return kmeans.step(image, palette);
}

}  // namespace qb
