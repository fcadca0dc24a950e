// Empty bodies of the window's commands that are not built yet. Each one
// moves to its command's own file when that command is built.
#include "interface/app/qtMainAppWindow.h"

void qtMainAppWindow::colorPopupCloseClicked() {}

void qtMainAppWindow::startColorDropper() {}

void qtMainAppWindow::showColorPickerPopup(QWidget* caller, LxRGBColor startColor) {
  (void)caller;
  (void)startColor;
}

void qtMainAppWindow::showPreviewWindow() {}
