#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "std_core/IntImage.h"

// Point lists for the brush, the shapes and the vector rasteriser, and their
// writer. A point list holds x and y of each point one after the other; the
// functions only append to it, never clear it.

// Appends the outline of a circle of `radius` around (cx, cy): eight points per
// step of the walk, duplicates included (radius 0 gives the centre eight
// times, radius -1 the four diagonal neighbours twice, radius < -1 nothing).
void getCirclePixels(int cx, int cy, int radius, std::vector<int>& points);
// Calls visit(x, y) for each point getCirclePixels lists for the same circle,
// in the same order, for callers that take the points one at a time.
template <typename Emit>
void forEachCirclePixel(int cx, int cy, int radius, Emit&& visit);

// Appends the pixels of the line between the two positions (floored):
// max(|dx|, |dy|) + 1 points from the end with the smaller major coordinate.
void getLinePixels(std::vector<int>& points, float x0, float y0, float x1, float y1);
// The same with the list last.
void getLinePixels(float x0, float y0, float x1, float y1, std::vector<int>& points);
// Calls visit(x, y) for each point getLinePixels lists for the same line, in
// the same order, for callers that take the points one at a time.
template <typename Emit>
void forEachLinePixel(float x0, float y0, float x1, float y1, Emit&& visit);

// Writes at each listed point inside img: mode 0 the four bytes, 1 (0, 0, 0, 0),
// 2 R, G, B keeping the pixel's alpha; other modes nothing. 8-bit RGBA only.
void drawPixelsRGBA8(const std::vector<int>& points, const uint8_t rgba[4], IntImage* img,
                     int mode);

// One line f[0..m-1] of the squared-distance transform of
// IntImage::calculateDistanceField, in place: the lower envelope of the
// parabolas (q - v)^2 + f[v], formed in double, so every result is the exact
// squared distance, no result above `big`. `line` and `v` are scratch of m
// entries, `z` of m + 1. The field is this applied to every column and then
// to every row.
void distanceTransformLine(float* f, int m, float big, float* line, int* v, double* z);

// The no-seed value of the image's distance field: n x n + 1 with n the
// longer side.
float distanceFieldBig(const IntImage& img);

// The distance field of the pixels of `rect` (inside the image) alone, seeded
// as IntImage::calculateDistanceField seeds them, with no distance above
// `big`: field gets rect.width x rect.height entries, rows from the top. Rows
// and columns split over the worker threads.
void distanceFieldOfRect(const IntImage& img, const IntImage::Bounds& rect, bool invertField,
                         int alphaThreshold, float big, float* field);

namespace line_walk_detail {

// One half of the line walk: `major` runs from its start up to `end` in unit
// steps, and `minor` moves by `step` whenever the error term has reached
// `threshold` (0 for x-major lines, 1 for y-major ones). visit(major, minor)
// records each point, the first included.
template <typename Emit>
void walkLine(int major, int minor, int end, int majorDelta, int minorDelta, int step,
              int threshold, Emit&& visit) {
  visit(major, minor);
  int D = 2 * minorDelta - majorDelta;
  while (major < end) {
    ++major;
    if (D >= threshold) {
      minor += step;
      D += 2 * (minorDelta - majorDelta);
    } else {
      D += 2 * minorDelta;
    }
    visit(major, minor);
  }
}

}  // namespace line_walk_detail

// The midpoint walk over one octant, from (radius, 0) to the diagonal: x
// counts up from 0 and y down from radius + 1 (both clamped to radius when
// visited); d is the integer error term, so x advances while d < 1 and y drops
// whenever the advanced error is positive, keeping the points within about a
// pixel of the circle. Each step visits its point in all eight octants,
// starting at (+Y, +X).
template <typename Emit>
void forEachCirclePixel(int cx, int cy, int radius, Emit&& visit) {
  if (radius < -1) return;
  int x = 0;
  int y = radius + 1;
  int d = 0;
  do {
    const int X = std::min(x, radius);
    const int Y = std::min(y, radius);
    visit(cx + Y, cy + X);
    visit(cx + X, cy + Y);
    visit(cx - X, cy + Y);
    visit(cx - Y, cy + X);
    visit(cx - Y, cy - X);
    visit(cx - X, cy - Y);
    visit(cx + X, cy - Y);
    visit(cx + Y, cy - X);
    int e = d;
    if (d < 1) {
      ++x;
      e = d + 2 * x + 1;
    }
    if (e > 0) {
      --y;
      d = e - 2 * y - 1;
    } else {
      d = e;
    }
  } while (y >= x);
}

template <typename Emit>
void forEachLinePixel(float x0, float y0, float x1, float y1, Emit&& visit) {
  const int X0 = static_cast<int>(std::floor(x0));
  const int Y0 = static_cast<int>(std::floor(y0));
  const int X1 = static_cast<int>(std::floor(x1));
  const int Y1 = static_cast<int>(std::floor(y1));
  const int dx = X1 - X0;
  const int dy = Y1 - Y0;
  const int adx = std::abs(dx);
  const int ady = std::abs(dy);
  // The minor coordinate moves with the major one when both deltas share a sign.
  const int step = (dx > 0 && dy > 0) || (dx < 0 && dy < 0) ? 1 : -1;
  if (ady <= adx) {
    // x-major: walk right from the left end; steps sideways at D >= 0.
    line_walk_detail::walkLine(dx >= 0 ? X0 : X1, dx >= 0 ? Y0 : Y1, dx >= 0 ? X1 : X0, adx,
                               ady, step, 0, [&visit](int x, int y) { visit(x, y); });
  } else {
    // y-major: walk down from the top end; steps sideways at D >= 1.
    line_walk_detail::walkLine(dy >= 0 ? Y0 : Y1, dy >= 0 ? X0 : X1, dy >= 0 ? Y1 : Y0, ady,
                               adx, step, 1, [&visit](int y, int x) { visit(x, y); });
  }
}
