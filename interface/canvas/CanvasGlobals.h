#pragma once

#include <cstdint>

#include "std_core/LxRGBColor.h"

class qtColorChooser;

// State of the canvas that the main window and its dialogs write and the
// canvas and its tools read. User-interface thread only.

// Pixel-grid spacing in pixelized pixels; the canvas paints a value below 1 as 1.
extern int32_t gridLineSpacing;
// Pixel-grid opacity, 0..1.
extern float gridLineAlpha;
// Tiling of the document on the canvas: bit 0 horizontal, bit 1 vertical.
extern int32_t tileMode;
// The tools' paint colour, four floats on 0..255; opaque black until the
// main window reads the preference.
extern LxRGBColor currentPaintColor;
// The main window's docked colour chooser; null until it sets it. The
// area-select tool shows the colour of a same-colour selection in it.
extern qtColorChooser* mainColorChooser;
