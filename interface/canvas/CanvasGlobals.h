#pragma once

#include <cstdint>

#include "std_core/LxRGBColor.h"

class qtColorChooser;

// State of the canvas that the main window and its dialogs write and the
// canvas and the tools read (the canvas at every paint).

// Pixel-grid spacing in pixelized pixels; the canvas paints a value below 1 as 1.
extern int32_t gridLineSpacing;
// Pixel-grid opacity, 0..1.
extern float gridLineAlpha;
// Tiled display: bit 0 repeats the document across, bit 1 down; 0 by default.
extern int32_t tileMode;
// The paint colour, components on 0..255; opaque black until the main window
// reads the preference.
extern LxRGBColor currentPaintColor;
// The main window's colour chooser; null until the main window sets it.
extern qtColorChooser* mainColorChooser;
