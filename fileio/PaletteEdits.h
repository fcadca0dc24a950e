#pragma once

#include "std_core/GrowArray.h"
#include "std_core/LxRGBColor.h"

// Edits of a palette as the palette commands make them. A palette is a list
// of colours on the 0..255 scale in the order the colour chooser shows them.

// The palette that results from putting `added` into `palette`: `added`
// alone, or (append) the old swatches that equal no added colour exactly
// (all four components), in their old order, followed by every added colour
// in its order, so an old colour that comes again moves to its new place.
// Either way only the first maxCount colours are kept (maxCount below 0 keeps
// none), so when appending to a full palette the old swatches keep their
// room.
GrowArray<LxRGBColor> mergePaletteColors(const GrowArray<LxRGBColor>& palette,
                                         const GrowArray<LxRGBColor>& added, bool append,
                                         int maxCount);

// The index of the first swatch whose R, G and B, each truncated toward zero
// to a whole number, equal those of color (alpha is not compared); -1 when
// none does.
int findPaletteColorByWholeRgb(const GrowArray<LxRGBColor>& palette, const LxRGBColor& color);

// The swatch after (forward) or before `found` in a palette of `count`
// swatches, wrapping at both ends; with found -1 (no match) the first swatch
// forward and the last backward. -1 for an empty palette.
int steppedPaletteIndex(int found, int count, bool forward);
