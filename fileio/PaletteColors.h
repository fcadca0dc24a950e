#pragma once

#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

// Palettes taken from images and palettes put in order. A palette is a list
// of colours on the 0..255 scale; its order is what the colour chooser shows.

// The distinct colours of the image in order of first appearance (rows from
// the top, each from the left), each with alpha 255. A pixel counts when the
// image has no alpha or its alpha is not 0; its colour is its first three
// samples as floats (16-bit samples divided by 257, not rounded; a grey pixel
// g gives (g, g, g)). On success replaces colors and returns true; an image
// without pixels, of another depth than 8 or 16 bits, or without a counted
// pixel gives false and leaves colors unchanged.
bool collectImageColors(const IntImage& image, GrowArray<LxRGBColor>& colors);

// The same colours in nearness order: the darkest colour first (the smallest
// max(R, G, B) among colours without a channel at 255; the first colour when
// every colour has one), then again and again the remaining colour nearest to
// the last one taken (Euclidean RGB distance, alpha ignored, the earliest
// wins a tie). Duplicates are kept; the argument is not changed.
GrowArray<LxRGBColor> sortPaletteColors(const GrowArray<LxRGBColor>& colors);
