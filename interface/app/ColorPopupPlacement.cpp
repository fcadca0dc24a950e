/*
 * Derives the position from its arguments alone: the stored spot when the pop-up fits there, else
 * the divider-relative spot, clamped vertically.
 */
#include "interface/app/ColorPopupPlacement.h"

QPoint colorPopupPosition(QPoint stored, QSize popup, QSize container, QRect requester,
                          int dividerX, int toolsBottomRow) {
  const int pw = popup.width();
  const int ph = popup.height();
  const int height = container.height();
  const bool inside = stored.x() >= 0 && stored.y() >= 0 &&
                      stored.x() + pw - 1 < container.width() && stored.y() + ph - 1 < height;
  if (inside) return stored;
  const int x = dividerX - pw - 10;
  // For example, ry 300, rh 20 and ph 200 give y = 300 - 90 = 210.
  int y = requester.y() - (ph - requester.height()) / 2;
  if (y < toolsBottomRow + 10) y = toolsBottomRow + 10;
  if (y + ph > height - 10) y = height - ph - 10;
  return QPoint(x, y);
}
