#pragma once

#include "std_core/IntImage.h"

class ColorProfileManager;

// The colour chooser's picking images, 8-bit RGBA, before any colour
// management.

// The saturation/value square of `hue` (0..1) at w x h: pixel (x, y) is the
// HSV colour (hue x 360, y / h, 1 - x / w), truncated, opaque; its two top
// corner pixels are transparent (the square's rounded look).
IntImage buildSaturationValueSquare(float hue, int w, int h);

// The hue strip at w x h pixels: column x has hue x x 360 / w at full
// saturation and value; its two bottom corner pixels are transparent. With a
// profile the strip comes converted to the display, as convertImageToDisplay
// would convert it (its rows are equal but for alpha, which the conversion
// keeps, so only the first row is converted before it is copied down).
IntImage buildHueStrip(int w, int h, const ColorProfileManager* profile = nullptr);

