#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ParallelFor.h"
#include "std_core/IntImage.h"
#include "std_core/MultiData.h"
#include "std_core/RgbMemo.h"
#include "std_core/StoreSample.h"

// An image adjustment (hue shift, saturation, exposure, contrast): a name, its
// parameters as form items, and one operation that changes an 8-bit or 16-bit
// image, or a rectangle of it, in place, rows in parallel.
//
// Every adjustment reads its parameter values once per apply. A value that is
// not finite skips the adjustment; finite values outside the items' limits are
// applied as they are, every computed sample being truncated and clamped to
// the sample range (NaN gives 0).
class IntImageMod {
 public:
  // Luma weights of red, green and blue.
  double lumaWeights[3] = {0.299, 0.587, 0.114};
  std::string name;
  // The form items, in the order they were added.
  std::vector<MultiData*> parameters;
  // When not 0 the destructor deletes every item of parameters.
  int32_t ownsParameters = 1;

  virtual ~IntImageMod();
  IntImageMod(const IntImageMod&) = delete;
  IntImageMod& operator=(const IntImageMod&) = delete;

  // Appends the item to parameters and returns it.
  MultiData* addParameter(MultiData* item);

  // Applies the adjustment in place to the region (null: the whole image),
  // clipped to the image. Images of another depth, without pixels or an empty
  // region are left unchanged.
  virtual void apply(IntImage* image, const IntImage::Bounds* region) = 0;

 protected:
  explicit IntImageMod(const std::string& modName);

  // A shown item holding `value` with limits 0 to 100, added to parameters.
  MultiData* addPercentParameter(const std::string& itemName, double value);
  // The double held by one of those items (0 for an item of another kind).
  static double itemValue(const MultiData* item);
};

namespace qb {

// The region of an image an adjustment works on: the rectangle (null: the
// whole image) clipped to the image; empty (width or height 0) when nothing is
// left, the image has no pixels or its depth is neither 8 nor 16 bits.
IntImage::Bounds modRegion(const IntImage& image, const IntImage::Bounds* region);

// Runs rowFn(first sample of the row, pixel count) for every row of a
// non-empty region returned by modRegion, rows in parallel. Sample is uint8_t
// at 8 bits and uint16_t at 16 bits.
template <typename Sample, typename RowFn>
void forEachModRow(IntImage& image, const IntImage::Bounds& r, RowFn&& rowFn) {
  Sample* const base = reinterpret_cast<Sample*>(image.data);
  parallelForRows(r.height, [&](int row) {
    rowFn(base + image.sampleOffset(r.x, r.y + row), r.width);
  });
}

// A computed value as a sample of the given type: storeByte or storeSample16.
template <typename Sample>
inline Sample storedSample(double v) {
  if constexpr (sizeof(Sample) == 1)
    return storeByte(v);
  else
    return storeSample16(v);
}

// A strength on 0..2 (amount x 0.02, 1 meaning no change) as the factor or
// exponent of saturation and contrast: up to 1 it stays; above 1 it becomes
// 1 / (2 - min(f, 1.99999)), the minimum rounded to single precision, so
// that 1.5 gives 2 and 2 about 100000.
inline double stretchedStrength(double f) {
  if (!(f > 1.0)) return f;
  return 1.0 / (2.0 - static_cast<double>(static_cast<float>(std::min(f, 1.99999))));
}

// Adjustments that are a function of one sample (exposure, contrast): a table
// of the result for every sample value 0..M, filled by the same function that
// computes single samples, so the two give identical results. A table is
// worth its M + 1 evaluations only when the region holds more samples than
// that; smaller regions call the function per sample. afterRow(row, width),
// when given, runs on each row once its samples are mapped.
struct NoRowPass {
  template <typename Sample>
  void operator()(Sample*, int) const {}
};

// Whether a region of `samples` samples is worth a table of every sample value.
template <typename Sample>
inline bool sampleTableWorthIt(size_t samples) {
  return samples > size_t(sizeof(Sample) == 1 ? 255 : 65535) + 1;
}

// fn(x) for every sample value x = 0..M, filled in parallel.
template <typename Sample, typename SampleFn>
std::vector<Sample> sampleTable(const SampleFn& fn) {
  constexpr int kFull = sizeof(Sample) == 1 ? 255 : 65535;
  std::vector<Sample> table(size_t(kFull) + 1);
  constexpr int kChunk = 1024;
  parallelForRows((kFull + kChunk) / kChunk, [&](int c) {
    const int end = std::min(kFull + 1, (c + 1) * kChunk);
    for (int x = c * kChunk; x < end; ++x) table[size_t(x)] = fn(x);
  });
  return table;
}

// The first three samples of `width` pixels `step` samples apart, each
// replaced by its table entry.
template <typename Sample>
inline void mapRgbThroughTable(Sample* p, int width, int step, const Sample* table) {
  for (int i = 0; i < width; ++i, p += step) {
    const Sample a = table[p[0]], b = table[p[1]], c = table[p[2]];
    p[0] = a;
    p[1] = b;
    p[2] = c;
  }
}

template <typename Sample, typename SampleFn, typename AfterRow = NoRowPass>
void mapRegionSamples(IntImage& image, const IntImage::Bounds& r, int channelsToMap,
                      const SampleFn& fn, const AfterRow& afterRow = NoRowPass()) {
  const int channels = image.channels;
  const size_t samples = size_t(r.width) * size_t(r.height) * size_t(channelsToMap);
  if (sampleTableWorthIt<Sample>(samples)) {
    const std::vector<Sample> table = sampleTable<Sample>(fn);
    const Sample* const t = table.data();
    forEachModRow<Sample>(image, r, [t, channels, channelsToMap, &afterRow](Sample* row,
                                                                            int width) {
      // Locals, so that the sample stores (which may alias anything at 8
      // bits) do not force reloads.
      Sample* p = row;
      const Sample* const tt = t;
      const int step = channels, n = channelsToMap;
      if (n == 3) {
        mapRgbThroughTable(row, width, step, tt);
      } else {
        for (int i = 0; i < width; ++i, p += step)
          for (int c = 0; c < n; ++c) p[c] = tt[p[c]];
      }
      afterRow(row, width);
    });
  } else {
    forEachModRow<Sample>(image, r, [&](Sample* row, int width) {
      Sample* p = row;
      for (int i = 0; i < width; ++i, p += channels)
        for (int c = 0; c < channelsToMap; ++c) p[c] = fn(p[c]);
      afterRow(row, width);
    });
  }
}

// Adjustments whose result for a pixel depends only on its red, green and
// blue (hue shift; exposure with its saturation pass): convert(pixels, count,
// channels) changes the red, green and blue of `count` pixels of `channels`
// samples in place and leaves any other sample alone. Every row of the region
// goes through a per-thread colour memo (std_core/RgbMemo.h), which pixel
// art's few colours mostly hit; the colours of a row not found in it are
// converted together, packed four samples a pixel. Each call owns its memos
// afresh. Where the memo misses more than half a row (photographs), the
// thread's next rows are converted directly; results are the same either way.
// Three- and four-channel images only.
inline std::atomic<uint64_t> nextModMemoOwner{1};

template <typename Sample>
struct ModRowMemo {
  RgbMemoScratchOf<Sample> scratch;
  uint64_t owner = 0;
  int rowsWithoutMemo = 0;
};

template <typename Sample, typename Convert>
void forEachModRowThroughMemo(IntImage& image, const IntImage::Bounds& r, Convert&& convert) {
  constexpr int kRowsWithoutMemo = 63;
  const uint64_t owner = nextModMemoOwner++;
  const int channels = image.channels;
  forEachModRow<Sample>(image, r, [&](Sample* row, int width) {
    thread_local ModRowMemo<Sample> memo;
    if (memo.owner != owner) {
      memo.owner = owner;
      memo.rowsWithoutMemo = 0;
      memo.scratch.memo.claim(owner);
    }
    if (memo.rowsWithoutMemo > 0) {
      --memo.rowsWithoutMemo;
      convert(row, width, channels);
      return;
    }
    const int misses = convertRowThroughMemo<4>(
        row, width, channels, memo.scratch, [&](Sample* packed, int n) { convert(packed, n, 4); });
    if (misses > width / 2) memo.rowsWithoutMemo = kRowsWithoutMemo;
  });
}

}  // namespace qb
