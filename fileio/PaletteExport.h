#pragma once

#include <string>

#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

// Writing a palette for other programs and for later import: the program's
// own palette file (".qbp", read back by readPaletteFile) and a PNG strip of
// swatches.

// Writes the palette file
//
//   <document version="1">
//     <palette>
//       <colorlist name="colors"> one <color R G B A> per colour </colorlist>
//
// at path (components with six decimals). The file is replaced only once it
// is whole; false, with any earlier file untouched, when it cannot be written.
bool writePaletteFile(const std::string& path, const GrowArray<LxRGBColor>& colors);

// The swatch strip: an 8-bit RGB image n x swatchSize wide and swatchSize
// high for n colours, colour k filling the square whose left column is
// k x swatchSize. Each component is truncated toward zero and kept within
// 0..255 (200.9 gives 200); alpha is not written. An empty palette or a
// swatch size below 1 gives an image without pixels.
IntImage paletteSwatchImage(const GrowArray<LxRGBColor>& colors, int swatchSize);

// The swatch strip saved at path (the image type by its extension, quality
// 100). An existing file is replaced only by a complete one: false, with it
// untouched, when the strip is empty or cannot be written.
bool writePaletteSwatchImage(const std::string& path, const GrowArray<LxRGBColor>& colors,
                             int swatchSize);
