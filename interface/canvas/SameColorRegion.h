#pragma once

#include <cstdint>
#include <vector>

#include "std_core/IntImage.h"

// Marking pixels of an 8-bit RGBA image into an 8-bit one-channel mask of
// the same size (255 marked, 0 not). A pixel matches a seed colour when its
// alpha is not 0 and its R, G and B equal the seed's exactly.

// The seed's 4-connected region of matching pixels (the seed itself always
// belongs), by scanline fill. stack is a work buffer kept by the caller.
void markContiguousColor(const IntImage& image, int seedX, int seedY, const uint8_t seed[4],
                         IntImage& mask, std::vector<int32_t>& stack);

// Every matching pixel.
void markMatchingColor(const IntImage& image, const uint8_t seed[4], IntImage& mask);

// Every pixel whose alpha is not 0.
void markFilledPixels(const IntImage& image, IntImage& mask);
