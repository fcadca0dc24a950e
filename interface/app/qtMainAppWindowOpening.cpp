// The main window's entry points for opening files. Until the file
// commands are built each entry point does only the part that needs none
// of them.
#include "document/AppDocument.h"
#include "interface/app/qtMainAppWindow.h"

int qtMainAppWindow::askToSaveChanges() {
  // Nothing to ask while no open document has unsaved changes. Until the
  // question can be put, unsaved changes stop the caller rather than go.
  for (int i = 0; i < documents->count; ++i) {
    AppDocument* document = documents->data[i];
    if (document != nullptr && document->history.changeCount != 0) return 0;
  }
  return 2;
}

void qtMainAppWindow::docFromPath(const GrowString& path, bool import) {
  (void)path;
  (void)import;
}

void qtMainAppWindow::openPath(const GrowString& path) { (void)path; }

void qtMainAppWindow::openFile() {}
