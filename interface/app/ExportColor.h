#pragma once

#include <cstdint>
#include <vector>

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

// How the frames of an animation are converted, set up once per export:
// first from a profile to the display (as convertImageToDisplay does), then
// from the display to a profile (as convertImageFromDisplay does); either
// step may be absent (colour-space id 0). Each present step reads the
// display's profile once, here; its Little CMS transform, for the depth of
// the image converted, is taken from the shared ones
// (std_core/ColorTransformCache.h) when first applied, so only the
// transforms actually used are ever built, and an export after the first
// builds none. apply may run on several threads at once.
class ExportColorConversion {
 public:
  ExportColorConversion(int toDisplayFrom, int fromDisplayTo);
  // Both steps, in that order; nothing when neither is present. Each step
  // changes the red, green and blue of every pixel as a function of those
  // three alone, alpha kept (so converting commutes with copying pixels).
  void apply(IntImage& frame) const;
  bool converts() const { return !steps_.empty(); }

 private:
  struct Step {
    std::vector<uint8_t> fromIcc;
    std::vector<uint8_t> toIcc;
  };
  std::vector<Step> steps_;
};

// A GIF frame, when GIFs are converted to sRGB on export (convertToSrgb not
// 0): schemes 0, 2 and 4 display -> sRGB; scheme 3 Adobe RGB (1998) ->
// display -> sRGB; scheme 1 is sRGB already. Nothing when not converting.
ExportColorConversion gifExportConversion(int scheme, int convertToSrgb);

// A movie frame into display colours: scheme 1 sRGB -> display, scheme 3
// Adobe RGB (1998) -> display; the others render in display colours already.
ExportColorConversion movieExportConversion(int scheme);
