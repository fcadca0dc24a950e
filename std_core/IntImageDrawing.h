#pragma once

#include <cstdint>
#include <vector>

#include "std_core/IntImage.h"

// Point lists for the brush, the shapes and the vector rasteriser, and their
// writer. A point list holds x and y of each point one after the other; the
// functions only append to it, never clear it.

// Appends the outline of a circle of `radius` around (cx, cy): eight points per
// step of the walk, duplicates included (radius 0 gives the centre eight
// times, radius -1 the four diagonal neighbours twice, radius < -1 nothing).
void getCirclePixels(int cx, int cy, int radius, std::vector<int>& points);

// Appends the pixels of the line between the two positions (floored):
// max(|dx|, |dy|) + 1 points from the end with the smaller major coordinate.
void getLinePixels(std::vector<int>& points, float x0, float y0, float x1, float y1);
// The same with the list last.
void getLinePixels(float x0, float y0, float x1, float y1, std::vector<int>& points);

// Writes at each listed point inside img: mode 0 the four bytes, 1 (0, 0, 0, 0),
// 2 R, G, B keeping the pixel's alpha; other modes nothing. 8-bit RGBA only.
void drawPixelsRGBA8(const std::vector<int>& points, const uint8_t rgba[4], IntImage* img,
                     int mode);

// One line f[0..m-1] of the squared-distance transform of
// IntImage::calculateDistanceField, in place: the lower envelope of the
// parabolas (q - v)^2 + f[v], in single precision, no result above `big`.
// `line` and `v` are scratch of m entries, `z` of m + 1. The field is this
// applied to every column and then to every row.
void distanceTransformLine(float* f, int m, float big, float* line, int* v, float* z);
