#pragma once

#include <QPoint>
#include <QSize>

// Where the preview window opens on a screen of the given size (the screen's
// own origin does not enter: positions are taken from 0).

// The stored size, each side no larger than the screen's.
QSize previewWindowSize(QSize screen, int storedWidth, int storedHeight);

// The position when none is stored: centred, by integer division.
QPoint previewWindowDefaultPosition(QSize screen, QSize window);

// A stored position pulled back so that at least 50 pixels of the window stay
// on the screen: x within 0 .. screen width - 50, y likewise, a negative
// value (also of a screen narrower than 50) becoming 0.
QPoint clampPreviewWindowPosition(QSize screen, QPoint stored);
