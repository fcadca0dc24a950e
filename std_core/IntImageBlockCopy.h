#pragma once

#include "std_core/IntImage.h"

class QImage;

// copyToQImage (IntImage.h) for a block: the same words written into qimage
// with the image's top-left pixel at (x, y), clipped to qimage, which keeps
// its size and format. Nothing for a QImage that does not hold 32-bit ARGB
// words. Rows in parallel. The whole-image form is this at (0, 0) after
// sizing the QImage. (Implemented in IntImage.cpp.)
void copyToQImage(QImage& qimage, const IntImage& image, int x, int y);
