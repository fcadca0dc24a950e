// Empty bodies of the window's commands that are not built yet. Each one
// moves to its command's own file when that command is built.
#include "document/AppDocument.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"

void qtMainAppWindow::newProject() {}

void qtMainAppWindow::colorPopupCloseClicked() {}

void qtMainAppWindow::startColorDropper() {}

void qtMainAppWindow::showColorPickerPopup(QWidget* caller, LxRGBColor startColor) {
  (void)caller;
  (void)startColor;
}

void qtMainAppWindow::showPreviewWindow() {}

// Until the opening commands land: the panels and the canvas's tool follow
// the current document.
void qtMainAppWindow::refreshAllPanels() {
  refreshPanels();
  updateToolsWindowResolution();
  if (documents->currentDocument() != nullptr) canvas->refreshDocumentView();
}

GrowString qtMainAppWindow::chooseFileToOpen(const GrowString& title, const GrowString& startFolder,
                                             const GrowArray<GrowString>& extensions) {
  std::string list;
  for (int i = 0; i < extensions.count; ++i) {
    if (i > 0) list += " ";
    list += extensions[i].getCString();
  }
  return GrowString(
      prompts->openFile(this, title.getCString(), startFolder.getCString(), {list}).c_str());
}
