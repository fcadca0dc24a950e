#pragma once

#include <cstdint>

#include "std_core/GrowString.h"
#include "std_core/LxRGBColor.h"

// Values the main window reads from its preferences, made safe for the code
// that uses them: the stored texts are the user's file and may hold anything.

// A colour stored as "R G B": the first three blank-separated tokens, each
// read as strtod reads it (a missing token or one without a leading number
// is 0); NaN and infinities become 0 and every component is clamped to
// 0..255 (a float outside that range would later be converted to an 8-bit
// sample, which is undefined). Alpha is 255.
LxRGBColor colorFromPreference(const GrowString& text);

// The stored form of a colour: red, green and blue separated by single
// blanks, each with six decimals as "%f" prints it in the C locale where
// that reads back as the same float (every integer does), else in the
// shortest text that does; alpha is not stored. New paint strokes and
// shapes take their colour from it, so a component must not move.
GrowString colorToPreference(const LxRGBColor& color);

// Onion-skin frame counts: 0..2.
int32_t onionFramesFromPreference(int32_t stored);

// Pixel-grid spacing: at least 1, as the canvas paints it.
int32_t gridSpacingFromPreference(int32_t stored);

// Pixel-grid opacity: clamped to 0..1; NaN reads as the default 0.5.
float gridAlphaFromPreference(float stored);
