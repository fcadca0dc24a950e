#pragma once

#include <cstdint>
#include <string>

#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

// Palette files (".qbp"): the XML file
//
//   <document version="1">
//     <palette>
//       <colorlist name="colors"> one <color R G B A> per colour </colorlist>
//
// written by the palette export with writeColorListElement and saveXmlFile.

// Reads the first top-level "document", its first "palette" child and that
// element's first child whose "name" is "colors" as a colour list (the
// version is not looked at). True with the colours read, which may be none
// when that child is not a colour list; false, with colors unchanged, when
// the file cannot be read or one of the three elements is missing.
bool readPaletteFile(const std::string& path, GrowArray<LxRGBColor>& colors);

// Pictures whose colours are taken without reading them row by row are
// held whole: a palette is taken from at most this many pixels of those
// (4096 x 4096). The palette command names the limit when it refuses.
constexpr int64_t kMaxPalettePicturePixels = int64_t(4096) * 4096;

// The distinct colours of the image file (collectImageColors); false, with
// colors unchanged, when the file cannot be loaded or yields no colour. PNG
// and TIFF pictures are read a row at a time (interlaced PNG, tiled, palette
// and turned TIFF pictures whole); other pictures whole, and those larger
// than kMaxPalettePicturePixels are refused, tooLarge (when given) then set.
bool paletteFromImageFile(const std::string& path, GrowArray<LxRGBColor>& colors,
                          bool* tooLarge = nullptr);
