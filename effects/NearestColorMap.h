#pragma once

#include <cstdint>

#include "effects/PaletteWork.h"
#include "std_core/GrowArray.h"
#include "std_core/IntImage.h"
#include "std_core/LxRGBColor.h"

namespace qb {

// Replaces the red, green and blue of every pixel of an 8-bit RGBA image (alpha
// neither read nor written, so transparent pixels are mapped too) by output
// colour i, where i is the palette colour nearest to the pixel:
//   d_i = (R - r_i)^2 + (G - g_i)^2 + (B - b_i)^2
// in single precision (squaredRgbDistance, pixel bytes as floats, palette
// components as stored); a later colour wins only when strictly nearer, so
// ties go to the lowest index. With one colour every pixel takes output
// colour 0 without any distance. Output components are stored with storeByte
// (truncated, clamped, NaN -> 0). `output` must hold at least as many colours
// as `palette`; an empty palette or another image format changes nothing.
// Rows run in parallel; the result does not depend on the thread count.
void mapToNearestColors(IntImage& image, const GrowArray<LxRGBColor>& palette,
                        const GrowArray<LxRGBColor>& output);

}  // namespace qb
