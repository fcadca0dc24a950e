/*
 * Works out where an image's alpha (grey) samples reach a threshold, and a distance field kept to
 * a window around those pixels. thresholdCoverage cuts the rows into tasks of 32, has coverRows
 * scan each task into its own slot in parallel, then merges the slots.
 * calculateDistanceFieldWindow takes that coverage and picks the window: the whole image while any
 * WholeImageWindows lives, else the reaching bounds grown. It then fills the field through
 * distanceFieldOfRect. A process-wide atomic counts the live WholeImageWindows.
 */
#include "std_core/DistanceFieldWindow.h"

#include <algorithm>
#include <atomic>

#include "platform/ParallelFor.h"
#include "std_core/IntImageDrawing.h"
#include "std_core/QbAssert.h"

namespace {

// How many WholeImageWindows live.
std::atomic<int> wholeImageScopes{0};

// Coverage of rows y0 to y1 - 1: the columns and rows of pixels whose last
// sample reaches the threshold (min > max when none does), and whether any
// falls below it.
struct RowsCoverage {
  int64_t minX = INT64_MAX, maxX = -1, minY = INT64_MAX, maxY = -1;
  bool anyBelow = false;
};

template <typename Sample>
RowsCoverage coverRows(const IntImage& img, int threshold, int y0, int y1) {
  RowsCoverage c;
  // Starts at the last sample of the first pixel, so stepping by `channels` stays on the alpha
  // (grey) sample of each pixel.
  const Sample* samples = reinterpret_cast<const Sample*>(img.data) + (img.channels - 1);
  for (int y = y0; y < y1; ++y) {
    const Sample* p = samples + img.sampleOffset(0, y);
    int first = -1, last = -1;
    for (int x = 0; x < img.width; ++x, p += img.channels) {
      if (static_cast<int>(*p) >= threshold) {
        if (first < 0) first = x;
        last = x;
      } else {
        c.anyBelow = true;
      }
    }
    if (first < 0) continue;
    c.minX = std::min<int64_t>(c.minX, first);
    c.maxX = std::max<int64_t>(c.maxX, last);
    c.minY = std::min<int64_t>(c.minY, y);
    // Rows run upward, so the latest row with a hit is always the largest; minY needs the min,
    // maxY does not.
    c.maxY = y;
  }
  return c;
}

}  // namespace

IntImage::Bounds grownWithin(const IntImage::Bounds& b, int64_t by, int width, int height) {
  by = std::min<int64_t>(std::max<int64_t>(by, 0), int64_t(width) + height);
  const int64_t x0 = std::max<int64_t>(int64_t(b.x) - by, 0);
  const int64_t y0 = std::max<int64_t>(int64_t(b.y) - by, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(b.x) + b.width + by, width);
  const int64_t y1 = std::min<int64_t>(int64_t(b.y) + b.height + by, height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

ThresholdCoverage thresholdCoverage(const IntImage& image, int threshold) {
  QB_ASSERT(image.getPixelFormat() == IntImage::INT_IMG_RGBA ||
            image.getPixelFormat() == IntImage::INT_IMG_MONO);
  ThresholdCoverage coverage;
  if (!image.data || image.width <= 0 || image.height <= 0) return coverage;
  constexpr int kRowsPerTask = 32;
  // Rounds up. A height of 70 gives 3 tasks: rows 0-31, 32-63 and 64-69.
  const int tasks = (image.height + kRowsPerTask - 1) / kRowsPerTask;
  // Each task writes only its own slot, so the parallel scan needs no lock.
  std::vector<RowsCoverage> parts(static_cast<size_t>(tasks));
  qb::parallelForRows(tasks, [&](int task) {
    const int y0 = task * kRowsPerTask;
    const int y1 = std::min(image.height, y0 + kRowsPerTask);
    parts[size_t(task)] = image.bitDepth == IntImage::INT_IMG_8
                              ? coverRows<uint8_t>(image, threshold, y0, y1)
                              : coverRows<uint16_t>(image, threshold, y0, y1);
  });
  RowsCoverage all;
  // A part with no hit keeps min INT64_MAX and max -1, which leave the merged values unchanged.
  for (const RowsCoverage& c : parts) {
    all.minX = std::min(all.minX, c.minX);
    all.maxX = std::max(all.maxX, c.maxX);
    all.minY = std::min(all.minY, c.minY);
    all.maxY = std::max(all.maxY, c.maxY);
    all.anyBelow = all.anyBelow || c.anyBelow;
  }
  coverage.anyBelow = all.anyBelow;
  // maxX stays -1 only when no pixel reached the threshold; `reaching` then stays all zero.
  if (all.maxX >= 0)
    coverage.reaching = {int32_t(all.minX), int32_t(all.minY), int32_t(all.maxX - all.minX + 1),
                         int32_t(all.maxY - all.minY + 1)};
  return coverage;
}

void calculateDistanceFieldWindow(const IntImage& image, const ThresholdCoverage& coverage,
                                  bool invertField, int alphaThreshold, int64_t reach,
                                  DistanceFieldWindow& out) {
  QB_ASSERT(image.getPixelFormat() == IntImage::INT_IMG_RGBA ||
            image.getPixelFormat() == IntImage::INT_IMG_MONO);
  const float big = distanceFieldBig(image);
  out.outside = invertField ? 0.0f : big;
  out.window = {};
  if (image.data && wholeImageWindows()) {
    out.window = {0, 0, image.width, image.height};
  } else if (image.data && coverage.anyReaching()) {
    // An inverted field needs only a one-pixel border around the non-seeds, since every pixel
    // outside is a seed.
    out.window =
        grownWithin(coverage.reaching, invertField ? 1 : reach, image.width, image.height);
  }
  out.field.resize(size_t(out.window.width) * size_t(out.window.height));
  distanceFieldOfRect(image, out.window, invertField, alphaThreshold, big, out.field.data());
}

WholeImageWindows::WholeImageWindows() { ++wholeImageScopes; }

WholeImageWindows::~WholeImageWindows() { --wholeImageScopes; }

bool wholeImageWindows() { return wholeImageScopes.load() > 0; }
