#pragma once

#include "std_core/IntImage.h"

// IntImage::getContentBounds limited to rect (clipped to the image): the
// smallest rectangle holding every pixel of rect whose alpha is not 0, all
// zero when there is none; the whole clipped rect for images without alpha.
// The same row scan, which does not read the inside of the box found.
// (Implemented in IntImage.cpp.)
IntImage::Bounds getContentBoundsIn(const IntImage& image, const IntImage::Bounds& rect);
