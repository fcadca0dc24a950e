/*
 * Fits the preview window's stored size and position to a screen. When no position is stored, the
 * window is centred.
 */
#include "interface/app/PreviewWindowPlacement.h"

#include <algorithm>

namespace {

// Pixels of the window that must stay on the screen, on each axis.
constexpr int kVisiblePart = 50;

// The max comes last, so on a screen narrower than 50 the negative bound yields 0. On a screen
// 1920 wide, x 1900 becomes 1870.
int clampSide(int value, int screenSide) {
  return std::max(0, std::min(value, screenSide - kVisiblePart));
}

}  // namespace

QSize previewWindowSize(QSize screen, int storedWidth, int storedHeight) {
  return QSize(std::min(screen.width(), storedWidth), std::min(screen.height(), storedHeight));
}

QPoint previewWindowDefaultPosition(QSize screen, QSize window) {
  return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

QPoint clampPreviewWindowPosition(QSize screen, QPoint stored) {
  return QPoint(clampSide(stored.x(), screen.width()), clampSide(stored.y(), screen.height()));
}
