#pragma once

#include <cstdint>

#include "std_core/IntImage.h"

// Pixel work on the selected pixels of a layer image (RGBA 8-bit). The
// selection arrives as a mask of a box of the image: mask pixel (i, j) stands
// for image pixel (box.x + i, box.y + j), set (non-zero) when selected. The
// box lies inside the image.

// The box of pixels whose sample points (x + offset, y + offset) can lie in
// [left, right] x [top, bottom], with a pixel to spare on each side, clipped
// to a width x height image; empty (width or height 0) when nothing is left.
// Computed in double, so huge or infinite limits clip instead of overflowing.
IntImage::Bounds sampleBox(double left, double top, double right, double bottom, int width,
                           int height);

// lifted becomes an image of the box's size holding the selected pixels
// (every other pixel 0 in all four channels); when cutting, their alpha
// becomes 0 in image and, at the same places, in base (which has image's
// size). Rows in parallel.
void liftMaskedPixels(IntImage& image, IntImage& base, const IntImage& mask,
                      const IntImage::Bounds& box, bool cut, IntImage& lifted);

// Every selected pixel becomes the four bytes rgba. Rows in parallel.
void fillMaskedPixels(IntImage& image, const IntImage& mask, const IntImage::Bounds& box,
                      const uint8_t rgba[4]);

// The rectangle r of image (clipped to both images, which have one shape)
// becomes a copy of the same rectangle of source. Rows in parallel.
void copyImageRect(IntImage& image, const IntImage& source, const IntImage::Bounds& r);

// The rectangle holding both (an empty one, width or height below 1, adds
// nothing).
IntImage::Bounds uniteBounds(const IntImage::Bounds& a, const IntImage::Bounds& b);
// The part of r inside a width x height image (empty when none).
IntImage::Bounds clipBounds(const IntImage::Bounds& r, int width, int height);
