#pragma once

#include <QImage>

#include "document/render/RenderRegion.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"
#include "std_core/IntImageBlockCopy.h"

// Puts the pixels `rect` of a working-space render into the displayed QImage
// at the same place, converted to the display's colours when `convert` (the
// render itself is left as it is, so that what a render cache keeps in it
// stays valid). Works block by block of kDisplayConversionRows rows through
// `block`, a scratch kept by the caller, so that each block stays in the
// cache from its copy to its conversion and its copy out. Blocks run one
// after the other; each step runs its rows in parallel.
constexpr int kDisplayConversionRows = 64;
void convertRenderToDisplay(const IntImage& render, const PixelRect& rect,
                            const ColorProfileManager& profile, bool convert, IntImage& block,
                            QImage& shown);
