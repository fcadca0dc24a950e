#pragma once

#include "std_core/IntImage.h"

namespace qb {

// True when `image` has pixels and they are 8-bit RGBA: the only images the
// effects that read four bytes per pixel change; they leave every other
// image as it is.
inline bool holdsRgba8Pixels(const IntImage* image) {
  return image && image->data && image->getPixelFormat() == IntImage::INT_IMG_RGBA &&
         image->getBitDepth() == IntImage::INT_IMG_8;
}

}  // namespace qb
