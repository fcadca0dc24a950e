#pragma once

#include <cstdint>
#include <vector>

#include "std_core/IntImage.h"

// The distance field of IntImage::calculateDistanceField worked out only over
// the part of an image where a caller reads it exactly: a halo, an outline or
// a shadow of a small sprite on a large layer needs the field around the
// sprite, not over the whole layer.

// `b` grown by `by` pixels on every side (a negative `by` counts as 0) and
// clipped to a width x height image; all zero when nothing is left.
IntImage::Bounds grownWithin(const IntImage::Bounds& b, int64_t by, int width, int height);

// Where the pixels of an RGBA or MONO image stand against a threshold on their
// alpha (grey) sample: the smallest rectangle holding every pixel whose sample
// reaches it (all zero when none does), and whether any pixel falls below it.
// One scan, rows in parallel.
struct ThresholdCoverage {
  IntImage::Bounds reaching;
  bool anyBelow = false;
  bool anyReaching() const { return reaching.width > 0; }
};
ThresholdCoverage thresholdCoverage(const IntImage& image, int threshold);

// A distance field kept over a window of the image. Inside the window each
// entry is the whole image's entry for the same pixel; outside it every pixel
// reads `outside` (see calculateDistanceFieldWindow for what that stands for).
struct DistanceFieldWindow {
  IntImage::Bounds window;
  std::vector<float> field;  // window.width x window.height, rows from the top
  float outside = 0.0f;

  bool contains(int64_t x, int64_t y) const {
    return x >= window.x && y >= window.y && x < int64_t(window.x) + window.width &&
           y < int64_t(window.y) + window.height;
  }
  float at(int64_t x, int64_t y) const {
    if (!contains(x, y)) return outside;
    return field[size_t(y - window.y) * size_t(window.width) + size_t(x - window.x)];
  }
};

// The field of `image` with the seeds of calculateDistanceField(invertField,
// alphaThreshold), `coverage` being the image's coverage at that threshold,
// for a caller that reads distances up to reach^2 exactly and only needs to
// know of any other that it is larger:
// - plain field (the seeds reach the threshold): the window is the seeds'
//   bounds grown by `reach` on every side. Every seed lies inside, so inside
//   the window the nearest seed is the whole image's; a pixel outside lies
//   more than `reach` away from every seed along one axis. `outside` is the
//   no-seed value n x n + 1, above reach^2 whenever the window is not the
//   whole image.
// - inverted field (the seeds fall below it): the window is the bounds of the
//   pixels that are not seeds grown by one pixel. Every pixel outside is a
//   seed (`outside` is 0), and for a pixel inside, a seed beyond the window
//   is never nearer than the seed on the window's border that is closest to
//   it, so the entries inside are exact too; `reach` is not needed.
// The window is clipped to the image; it is empty when no pixel needs a
// distance (a plain field without seeds reads n x n + 1 everywhere, an
// inverted field whose every pixel is a seed reads 0).
void calculateDistanceFieldWindow(const IntImage& image, const ThresholdCoverage& coverage,
                                  bool invertField, int alphaThreshold, int64_t reach,
                                  DistanceFieldWindow& out);

// While one of these lives, the work that an effect keeps to the part of a
// layer around its content covers the whole image instead:
// calculateDistanceFieldWindow takes the whole image as its window (the field
// of calculateDistanceField) and the Outline effect runs its passes over the
// whole layer. The windows are checked against the whole image with it.
class WholeImageWindows {
 public:
  WholeImageWindows();
  ~WholeImageWindows();
  WholeImageWindows(const WholeImageWindows&) = delete;
  WholeImageWindows& operator=(const WholeImageWindows&) = delete;
};
// Whether a WholeImageWindows lives.
bool wholeImageWindows();
