#pragma once

#include <QRgb>

#include "std_core/ColorProfileManager.h"

class QImage;

// The program's one colour manager for small colour displays (swatches of the
// panels, colour buttons). Made on first use with profile id 0 (nothing
// converted); the main window gives it the working profile. Made lazily rather
// than at static initialisation: building it reads the display's profile from
// the X server, which may only be contacted once main has set Xlib up.
ColorProfileManager& globalColorProfileManager();

// The on-screen colour of a working-space colour given on the 0..255 scale:
// each component stored as a byte (truncated, clamped; NaN 0), then passed as
// one pixel through the manager's working-to-display transform (profile ids 0
// and 2 and a manager that is not valid convert nothing). Alpha is 255.
QRgb displayRgb(float r, float g, float b, const ColorProfileManager& manager);

// Gives every pixel of the image the red, green and blue of `rgb`, keeping its
// own alpha: the pixel becomes alpha << 24 | rgb. An image of another format
// is first converted to Format_ARGB32 (not premultiplied).
void tintImageKeepingAlpha(QImage& image, QRgb rgb);
