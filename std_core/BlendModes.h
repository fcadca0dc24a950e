#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "std_core/DoubleColor.h"

// The twelve blend modes, by number: 0 "Standard", 1 "Screen", 2 "Overlay",
// 3 "Hue", 4 "Add", 5 "Multiply", 6 "Soft Light", 7 "Hard Light", 8 "Darken",
// 9 "Lighten", 10 "Erase", 11 "Opacity Mask". Any other number is "Standard".
constexpr int kBlendModeCount = 12;
extern const char* const blendModeNames[kBlendModeCount];

// Blends a straight-alpha colour (0..1) into one straight-alpha RGBA pixel in
// place. Pure apart from the pixel, allocation-free; safe from many threads.
void blendPixelRGBA8(uint8_t* pixel, const DoubleColor& color, int blendMode);
void blendPixelRGBA16(uint16_t* pixel, const DoubleColor& color, int blendMode);

// Hue in degrees (0..360; pure red gives 360), saturation and lightness (0..1).
void rgbToHsl(const uint8_t rgb[3], float* h, float* s, float* l);
// The same from components on 0..1 (the byte form divides by 255 first).
void rgbToHsl(const float rgb[3], float* h, float* s, float* l);

// Colour from hue in degrees, saturation and lightness; a negative hue or one
// of 420 or more gives the grey l. Bytes are trunc(component x 255).
void hslToRgb(uint8_t rgb[3], float h, float s, float l);
// The same with components on 0..1.
void hslToRgb(float rgb[3], float h, float s, float l);

// Mode numbers in ascending order, without 10 "Erase" and 11 "Opacity Mask"
// when omitAlphaModes is set. Their names are appended to *names when given
// (the list is not cleared).
std::vector<int> getBlendModeList(std::vector<std::string>* names, bool omitAlphaModes);
