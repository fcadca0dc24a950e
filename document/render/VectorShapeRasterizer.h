#pragma once

#include <vector>

#include "document/VectorShape.h"
#include "std_core/IntImage.h"

// Draws the shapes, in list order, into target as pixel art: fills are hard
// edged (a pixel is fully the fill colour at the fill's alpha or untouched)
// and the stroke is exactly one pixel wide: a 4-neighbour outline around the
// fill, or, for shapes without fill, a clean polyline without doubled corner
// pixels. A target that is not 8-bit RGBA is converted to it.
//
// Coordinates are taken as they are (callers map them first); curves with a
// non-finite coordinate are skipped and the others are clamped to +-2^20, so
// no input writes outside the target or takes unbounded time.
void rasterizeVectorShape(IntImage* target, const std::vector<VectorShape>& shapes);
