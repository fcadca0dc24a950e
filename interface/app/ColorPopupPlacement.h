#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the pop-up colour chooser opens, in the coordinates of the panel
// container (the main window's central widget) that holds it.
//
// At `stored` (where the last pop-up stood) when a pop-up of `popup` size
// lies wholly inside the container there: left column and top row at 0 or
// more, rightmost column below the width, bottom row below the height. Else
// beside its requester, whose rectangle is `requester`:
//   x = dividerX - pw - 10, so the pop-up's rightmost column is 11 pixels
//       left of the panel divider's first column;
//   y = ry - (ph - rh) / 2, the division truncated toward zero, which centres
//       the pop-up on the requester;
//   y is at least toolsBottomRow + 10 (below the tools strip) and at most
//       H - ph - 10 (the bottom row at H - 11); the second rule wins when the
//       container is too short for both.
QPoint colorPopupPosition(QPoint stored, QSize popup, QSize container, QRect requester,
                          int dividerX, int toolsBottomRow);
