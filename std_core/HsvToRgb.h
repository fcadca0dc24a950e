#pragma once

// HSV to RGB on the 0..255 scale of LxRGBColor. The hue is in degrees and
// wraps into [0, 360); saturation and value (nominally 0..1) are not clamped.
// Saturation 0 gives grey: value x 255 in all three.
void hsvToRgb(float& red, float& green, float& blue, float hue, float saturation, float value);
