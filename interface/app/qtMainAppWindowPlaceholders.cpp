// Empty bodies of the window's commands that are not built yet. Each one
// moves to its command's own file when that command is built.
#include "interface/app/qtMainAppWindow.h"

void qtMainAppWindow::toggleTimeLapseRecording() {}

void qtMainAppWindow::timeLapseRecordingSettings() {}

void qtMainAppWindow::openHowToWebsite() {}

void qtMainAppWindow::openSampleFiles() {}

void qtMainAppWindow::sendFeedback() {}

// Until the opening commands take it over: the open-file dialog through the
// prompts, which builds its one "File Types (" filter from the extensions.
