#pragma once

#include <cstdint>

#include "std_core/CompositeKernels.h"

// The pixels of a childless layer on their way to its parent, as the layer's
// own image would hold them just before the blend onto the parent: the
// layer's opacity (when scaled), then "Standard" onto a cleared pixel of the
// child image, then the parent mask. A pixel left with alpha 0 changes
// nothing in the blend that follows (its colour bytes are then irrelevant).
//
// "Standard" of a source pixel s with alpha a onto (0, 0, 0, 0), written out
// from qb::standardOverPixel with a destination alpha of 0: fa = a / 255 (as
// a x the float constant 1/255), the destination weight k = 0 - fa x 0 = 0,
// outA = 0 x (1 - fa) + fa = fa, so each colour is trunc(fma(0, 0, fa x s) x
// (1 / fa)) = trunc((fa x s) x (1 / fa)) and the alpha trunc(fa x 255). An
// opaque pixel is copied, a transparent one left alone.

// The alpha of each of n pixels scaled by opacity (qb::scaledAlpha), in
// place; the colours stay as they are.
void scaleAlphas(uint8_t* pixels, int n, float opacity);

// One pixel p; maskPixel null when the layer is not masked.
void finishLeafPixel(uint8_t* p, bool scaleAlpha, float opacity, const uint8_t* maskPixel);

// n pixels in place, as finishLeafPixel gives them one by one; maskRow null
// when the layer is not masked. Every level gives the same bytes.
void finishLeafRow(qb::KernelLevel level, uint8_t* pixels, int n, bool scaleAlpha, float opacity,
                   const uint8_t* maskRow);

// finishLeafRow without opacity or mask for the steps of eight pixels that
// start at the offsets listed[0 .. count - 1] (distinct steps that do not
// overlap), the other pixels of the row being opaque or of alpha 0 (which
// it leaves as they are).
void finishLeafSteps(qb::KernelLevel level, uint8_t* pixels, const int* listed, int count);

// "Standard" of each of n pixels onto (0, 0, 0, 0), in place: opaque pixels
// are kept, transparent ones become (0, 0, 0, 0) entirely and the others are
// composited as above. Every level gives the same bytes.
void standardOntoClearedRow(qb::KernelLevel level, uint8_t* pixels, int n);

// A layer's opacity (when under 1), then "Standard" onto (0, 0, 0, 0), for
// each of n pixels in place: what scaling each alpha by the opacity
// (qb::scaledAlpha) and then standardOntoClearedRow give. Every level gives
// the same bytes.
void opacityOntoClearedRow(qb::KernelLevel level, uint8_t* pixels, int n, float opacity);

// A finished layer image's row of n pixels (src) as its parent takes it onto
// a cleared image (dst, not src): its opacity (when under 1), then its mode
// (blend, the row kernel of that mode) onto (0, 0, 0, 0). scratch holds n
// pixels; every level gives the same bytes.
void finishOntoClearedRow(qb::KernelLevel level, int mode, qb::BlendRowRGBA8 blend, float opacity,
                          const uint8_t* src, uint8_t* dst, uint8_t* scratch, int n);

// Each of n source pixels whose alpha is not 0 copied over dst; the others
// leave dst as it is. Every level gives the same bytes.
void copyVisiblePixels(qb::KernelLevel level, uint8_t* dst, const uint8_t* src, int n);
