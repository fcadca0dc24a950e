/*
 * Clamps the rectangle to the render, then works through it in bands of kDisplayConversionRows
 * rows. Each band is copied into the scratch image, converted in place when asked, and written to
 * the shown image at its own position.
 */
#include "interface/canvas/DisplayConversion.h"

#include <algorithm>

void convertRenderToDisplay(const IntImage& render, const PixelRect& rect,
                            const ColorProfileManager& profile, bool convert, IntImage& block,
                            QImage& shown) {
  const int x0 = std::max(rect.x0, 0), y0 = std::max(rect.y0, 0);
  const int x1 = std::min(rect.x1, render.width), y1 = std::min(rect.y1, render.height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; y += kDisplayConversionRows) {
    // The last band may be shorter: rows 0 to 150 give bands of 64, 64 and 22.
    block.recreate(x1 - x0, std::min(kDisplayConversionRows, y1 - y), IntImage::INT_IMG_RGBA,
                   IntImage::INT_IMG_8);
    render.copyRegionTo(block, x0, y);
    if (convert) convertImageToDisplay(block, profile);
    copyToQImage(shown, block, x0, y);
  }
}
