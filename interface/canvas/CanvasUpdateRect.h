#pragma once

#include <QRect>

#include "document/render/RenderRegion.h"
#include "std_core/IntImage.h"
#include "std_core/MatrixOld.h"

// The widget rectangle to repaint after the output pixels `changed` of an
// outWidth x outHeight render of a docWidth x docHeight document changed.
//
// Output pixel column x spans document x from x·docWidth/outWidth to
// (x + 1)·docWidth/outWidth (the pixel preview renders smaller than the
// document), rows likewise; the view maps the four corners of that document
// rectangle into the widget, where the bounding box, rounded outward and
// widened by one view pixel for the edges that the painter's scaling may
// smear, holds every view pixel the change can reach.
//
// False when it cannot be told (sizes not positive, a view that maps to
// values that are not finite): repaint everything. An empty change gives
// true and an empty rectangle.
bool widgetRectOfOutputChange(const PixelRect& changed, int outWidth, int outHeight,
                              int docWidth, int docHeight, const MatrixOld& view, QRect* rect);

// A box of image pixels as a QRect; the null rectangle for an empty box.
inline QRect qRectOfBounds(const IntImage::Bounds& b) {
  return b.width > 0 && b.height > 0 ? QRect(b.x, b.y, b.width, b.height) : QRect();
}
