#pragma once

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

// The distinct colours of the image file (collectImageColors); false, with
// colors unchanged, when the file cannot be loaded or yields no colour.
bool paletteFromImageFile(const std::string& path, GrowArray<LxRGBColor>& colors);
