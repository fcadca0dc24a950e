#pragma once

#include <cstdint>
#include <vector>

#include "std_core/ColorProfileManager.h"

class IntImage;

// Colour management of exported pixels. Rendered pixels are in the working
// colour space, which is the display's own when no working profile is set
// (schemes 0 "No Color Management", 2 "Convert to sRGB on Export" and 4
// "Convert to Adobe RGB on Export"); schemes 1 and 3 work in sRGB and Adobe
// RGB (1998). Colour-space ids are those of ColorProfileManager: 3 sRGB,
// 4 Adobe RGB (1998).

// The built-in profile's ICC bytes for id 3 or 4; empty for any other id.
std::vector<uint8_t> iccProfileForColorSpace(int colorSpaceId);

// The colour space a still image or sprite sheet is written in: Adobe RGB
// (1998) for schemes 3 and 4, sRGB otherwise.
int stillExportColorSpace(int scheme);

// Brings a finished still image or sheet into its colour space (schemes 2
// and 4 convert display -> target; the others leave the pixels) and returns
// the profile to embed: the target's for schemes 1 to 4, none for scheme 0.
std::vector<uint8_t> prepareStillForExport(IntImage& sheet, int scheme);

// The two managers the frames of an animation are converted with, made once
// per export: sRGB and Adobe RGB (1998) against the display.
struct ExportColorManagers {
  ColorProfileManager srgb{3};
  ColorProfileManager adobe{4};
};

// A GIF frame, when GIFs are converted to sRGB on export: schemes 0, 2 and 4
// display -> sRGB; scheme 3 Adobe RGB (1998) -> display -> sRGB; scheme 1
// is sRGB already.
void convertGifFrameForExport(IntImage& frame, int scheme, const ExportColorManagers& managers);

// A movie frame into display colours: scheme 1 sRGB -> display, scheme 3
// Adobe RGB (1998) -> display; the others render in display colours already.
void convertMovieFrameForExport(IntImage& frame, int scheme, const ExportColorManagers& managers);
