// Empty bodies of the window's commands that are not built yet. Each one
// moves to its command's own file when that command is built.
#include "interface/app/qtMainAppWindow.h"

void qtMainAppWindow::newProject() {}

void qtMainAppWindow::colorPopupCloseClicked() {}

void qtMainAppWindow::startColorDropper() {}

void qtMainAppWindow::showColorPickerPopup(QWidget* caller, LxRGBColor startColor) {
  (void)caller;
  (void)startColor;
}

void qtMainAppWindow::showPreviewWindow() {}

// Until the opening commands take it over: the open-file dialog through the
// prompts, which builds its one "File Types (" filter from the extensions.
GrowString qtMainAppWindow::chooseFileToOpen(const GrowString& title, const GrowString& startFolder,
                                             const GrowArray<GrowString>& extensions) {
  std::vector<std::string> lists;
  for (int i = 0; i < extensions.count; ++i) lists.emplace_back(extensions[i].getCString());
  return GrowString(
      prompts->openFile(this, title.getCString(), startFolder.getCString(), lists).c_str());
}
