#pragma once

#include <cstdint>

// State of the canvas that the main window and its dialogs write and the
// canvas reads at every paint.

// Pixel-grid spacing in pixelized pixels; the canvas paints a value below 1 as 1.
extern int32_t gridLineSpacing;
// Pixel-grid opacity, 0..1.
extern float gridLineAlpha;
