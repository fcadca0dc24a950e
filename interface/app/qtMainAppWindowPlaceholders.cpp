// Empty bodies of the window's commands that are not built yet. Each one
// moves to its command's own file when that command is built.
#include "interface/app/qtMainAppWindow.h"

void qtMainAppWindow::colorPopupCloseClicked() {}

void qtMainAppWindow::startColorDropper() {}

void qtMainAppWindow::showColorPickerPopup(QWidget* caller, LxRGBColor startColor) {
  (void)caller;
  (void)startColor;
}

void qtMainAppWindow::toggleTimeLapseRecording() {}

void qtMainAppWindow::timeLapseRecordingSettings() {}

void qtMainAppWindow::addCurrentColorToPalette() {}

void qtMainAppWindow::removeCurrentColorFromPalette() {}

void qtMainAppWindow::nextPaletteColor() {}

void qtMainAppWindow::previousPaletteColor() {}

void qtMainAppWindow::makePaletteGradient() {}

void qtMainAppWindow::addAllDocumentColorsToPalette() {}

void qtMainAppWindow::autoSortPalette() {}

void qtMainAppWindow::clearPalette() {}

void qtMainAppWindow::exportColorPalette() {}

void qtMainAppWindow::importColorPalette() {}

void qtMainAppWindow::openHowToWebsite() {}

void qtMainAppWindow::openSampleFiles() {}

void qtMainAppWindow::sendFeedback() {}

// Until the opening commands take it over: the open-file dialog through the
// prompts, which builds its one "File Types (" filter from the extensions.
