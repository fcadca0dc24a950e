#pragma once

#include "std_core/IntImage.h"

namespace qb {

// The 3 x 3 majority filter of the automatic palette and gradation effects, in
// place on an 8-bit RGBA image (other images are left unchanged).
//
// The strength s is first limited to 0..2 (NaN gives 0). While s > 0 one pass
// runs with the threshold 3 when s > 1, else 8 - 5 s (single precision), and
// s is lowered by 1: 2 gives two passes at 3, 1.5 one at 3 and one at 5.5, 0.5
// one at 5.5, 0.1 one at 7.5.
//
// A pass reads the image and writes a working copy. For each pixel whose alpha
// is not 0 it visits the neighbourhood row above left to right, own row (the
// pixel itself included), row below, skipping positions outside the image and
// pixels whose alpha is 0; colours are equal when all four bytes are. The
// colour visited most wins, ties going to the one visited first; when its count
// is at or above the threshold the pixel becomes that colour, alpha included.
// Transparent pixels never change and never vote. Rows run in parallel.
void smoothImageByMajority(IntImage* image, float strength);

}  // namespace qb
