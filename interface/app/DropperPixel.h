#pragma once

#include <QImage>
#include <QPointF>

#include "std_core/LxRGBColor.h"

// The colour the screen colour dropper picks from its grabbed image at a
// pointer position in the image's coordinates: the pixel whose column and
// row are the position's coordinates rounded to the nearest whole number
// (halves upward), as (red, green, blue, 255). False, with color unchanged,
// when that pixel lies outside the image (the window changed size during a
// pick, or the pointer is outside the window).
bool dropperColorAt(const QImage& image, QPointF position, LxRGBColor& color);

// The pixel a pointer position falls on, rounded as above.
QPoint dropperPixelPosition(QPointF position);
