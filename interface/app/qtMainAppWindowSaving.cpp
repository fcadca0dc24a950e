// The main window's lifetime (show, resize, close and the preferences
// written at exit), saving, the recent-files menu and the keyboard shortcut
// overrides.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <string>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "fileio/DocumentFile.h"
#include "interface/app/CloseGuard.h"
#include "interface/app/FileTypeLists.h"
#include "interface/app/NewProjectSize.h"
#include "interface/app/PreferenceValues.h"
#include "interface/app/RecentFiles.h"
#include "interface/app/ShortcutOverrides.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtShortcutsDialog.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtImageButton.h"
#include "std_core/IntImage.h"

namespace {

// The extension saving writes: the first of the project extensions.
GrowString projectExtension() { return getDocumentExtensions()[0]; }
// The key under which the overrides are stored as a string array.
const char* const kShortcutOverridesKey = "shortcutOverrides";

}  // namespace

// Window lifetime.

void qtMainAppWindow::showEvent(QShowEvent* event) {
  (void)event;
  // Only the saved width and height are restored. Each is raised to minWindowSize, so a saved
  // width of 100 becomes minWindowSize whenever that is larger.
  const int width = preferences.getInt("WindowWidth", defaultWindowWidth, false);
  const int height = preferences.getInt("WindowHeight", defaultWindowHeight, false);
  resize(std::max(width, minWindowSize), std::max(height, minWindowSize));
}

void qtMainAppWindow::resizeEvent(QResizeEvent* event) {
  (void)event;
  // layoutPanels returns early while the window is hidden, so the resize that follows the first
  // show is what lays the panels out.
  layoutPanels();
}

void qtMainAppWindow::closeEvent(QCloseEvent* event) {
  // decideClose gets whether the close came from the window system, plus the save question as a
  // callback it can run when needed. Its verdict accepts or ignores the event.
  if (decideClose(closeGuard, event->spontaneous(), [this]() { return askToSaveChanges(); })) {
    event->accept();
  } else {
    event->ignore();
  }
}

void qtMainAppWindow::quitProgram() {
  // The main window first: the question comes before any other window goes.
  if (!close()) return;
  // Runs only once the main window has agreed to close. The other windows are closed next, then
  // the event loop ends.
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

void qtMainAppWindow::writeWindowPreferences() {
  const QRect frame = geometry();
  preferences.setInt("WindowX", frame.x(), false);
  preferences.setInt("WindowY", frame.y(), false);
  preferences.setInt("WindowWidth", frame.width(), false);
  preferences.setInt("WindowHeight", frame.height(), false);
  // The column width is taken from the colour chooser, the same width layoutPanels uses as its
  // columnWidth.
  preferences.setInt("PanelWidth", colorChooser->width(), false);
  preferences.setInt("TimelineHeight", timeline->height(), false);
  preferences.setInt("LayersHeight", layersWindow->height(), false);
  preferences.setBool("DrawGrids", toolsWindow->gridButton->down != 0, false);
  // Stored, though every start begins with the onion skin off.
  preferences.setBool("DrawOnionSkin", canvas->showOnionSkin, false);
  preferences.setBool("RecolorOnionSkin", canvas->recolorOnionSkin, false);
  preferences.setInt("OnionBeforeFrames", canvas->onionBeforeFrames, false);
  preferences.setInt("OnionAfterFrames", canvas->onionAfterFrames, false);
  preferences.setInt("GridLineSpacing", gridLineSpacing, false);
  preferences.setFloat("GridLineAlpha", gridLineAlpha, false);
  preferences.setString("BackgroundColor", colorToPreference(toolsWindow->backgroundColor), false);
  preferences.setString("PaintColor", colorToPreference(currentPaintColor), false);
}

// New project.

void qtMainAppWindow::newProject() {
  // A zero answer to the save question cancels before the size dialog appears.
  if (askToSaveChanges() == 0) return;
  const int lastWidth = preferences.getInt("LastNewDocWidth", 32, false);
  const int lastHeight = preferences.getInt("LastNewDocHeight", 32, false);
  const float lastScale = preferences.getFloat("LastNewDocScale", 10.0f, false);
  qtSizeDialog dialog(this, lastWidth, lastHeight, 2, maxDocumentSize, lastScale);
  if (prompts->execDialog(&dialog) == 0) return;
  const float scale = dialog.getScale();
  const int width = dialog.getWidth();
  const int height = dialog.getHeight();
  preferences.setInt("LastNewDocWidth", width, false);
  preferences.setInt("LastNewDocHeight", height, false);
  // The scale is remembered only when it is above 1, so choosing 1 keeps the previously stored
  // scale.
  if (scale > 1.0f) preferences.setFloat("LastNewDocScale", scale, false);
  const NewProjectSize size = newProjectSize(width, height, scale);
  // An invalid size returns here, before the open documents are deleted, so a rejected size loses
  // nothing.
  if (!size.valid) return;

  // Holders are released before deleteAll, and the panels are refreshed while the list is empty.
  releaseDocumentHolders();
  documents->deleteAll();
  refreshAllPanels();
  currentFilePath = "";
  updateWindowTitle(std::string());

  // The single starting layer is a transparent 8-bit RGBA image at the chosen size.
  IntImage image(size.width, size.height, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  image.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  auto* document = new AppDocument(size.width, size.height);
  document->addLayer(new DocumentLayer(new FrameImageDataBitmap(&image), GrowString("Layer")),
                     GrowString(""));
  documents->addDocument(document);
  document->pixelWidth = size.pixelWidth;
  document->pixelHeight = size.pixelHeight;
  refreshAllPanels();
  canvas->updateDisplay(true, nullptr);
}

// Saving.

bool qtMainAppWindow::saveToPath(const GrowString& path, bool asTemplate) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return false;
  const GrowString workFolder = makeWorkFolder();
  // The directory is remembered before writing, so a failed save still updates it.
  preferences.setString("LastSaveDirectory", path.getDirectory(), true);
  if (!asTemplate) projectFileName = path.getFileName();
  document->palette = colorChooser->palette;
  document->colorProfileId = colorManagementScheme;
  const bool written =
      writeDocumentFile(document, workFolder.getCString(), path.getCString(), asTemplate);
  removeFolder(workFolder);
  if (!written) {
    GrowArray<GrowString> buttons;
    buttons.add(GrowString("OK"));
    prompts->message(this, GrowString("Cannot save file."), buttons);
    return false;
  }
  // A template save leaves the current path, file name and saved mark alone. Both kinds of save
  // are still added to the recent files.
  if (!asTemplate) {
    currentFilePath = path;
    updateWindowTitle(path.getCString());
    document->history.markSaved();
  }
  addRecentFile(path);
  const int counter = preferences.getInt("RatingsPromptCounter", 35, false);
  // The counter rises by one per save and wraps after 49. Starting from the default 35, the 15th
  // save stores 0.
  preferences.setInt("RatingsPromptCounter", counter > 48 ? 0 : counter + 1, true);
  return true;
}

bool qtMainAppWindow::saveProjectWithDialog(bool asTemplate) {
  if (documents->currentDocument() == nullptr) return false;
  // Builds the proposed path from the last save directory, the project's name without its
  // extension, and the project extension. For a name like art.old, the proposal becomes
  // art.<extension>.
  const GrowString proposed = preferences.getString("LastSaveDirectory", GrowString(""), false) +
                              projectFileName.getWithoutExtension() + "." + projectExtension();
  const GrowString path =
      prompts->saveFile(this, GrowString("Save Project"), proposed, projectExtension());
  // An empty path from the dialog means nothing was saved.
  if (path == GrowString("")) return false;
  return saveToPath(path, asTemplate);
}

bool qtMainAppWindow::saveProjectAs() { return saveProjectWithDialog(false); }

void qtMainAppWindow::exportProjectTemplate() { saveProjectWithDialog(true); }

bool qtMainAppWindow::saveProject() {
  // With no current path, saving falls back to the Save As dialog.
  if (currentFilePath == GrowString("")) return saveProjectAs();
  return saveToPath(currentFilePath, false);
}

// Recent files.

void qtMainAppWindow::addRecentFile(const GrowString& path) {
  GrowArray<GrowString> files =
      preferences.getStringArray(recentFilesKey, GrowArray<GrowString>(), false);
  // The list is read, changed by addRecentEntry, and written back in full.
  addRecentEntry(files, path);
  preferences.setStringArray(recentFilesKey, files, true);
}

void qtMainAppWindow::rebuildRecentFilesMenu() {
  if (openRecentMenu == nullptr) return;
  openRecentMenu->clear();
  const GrowArray<GrowString> files =
      preferences.getStringArray(recentFilesKey, GrowArray<GrowString>(), false);
  // Each entry's lambda captures the whole list and its own index, so every entry keeps the list
  // as it was when the menu was built.
  for (int i = 0; i < files.count; ++i) {
    QAction* entry =
        openRecentMenu->addAction(QString::fromUtf8(recentFileLabel(files[i]).getCString()));
    entry->setShortcut(QKeySequence());
    QObject::connect(entry, &QAction::triggered, this,
                     [this, files, i]() { openRecentFile(files, i); });
  }
  // The separator appears only when there are entries above it. Clear History is always present.
  if (files.count > 0) openRecentMenu->addSeparator();
  QAction* clear = openRecentMenu->addAction(QStringLiteral("Clear History"));
  clear->setShortcut(QKeySequence());
  QObject::connect(clear, &QAction::triggered, this, [this]() { clearRecentFiles(); });
}

void qtMainAppWindow::openRecentFile(const GrowArray<GrowString>& files, int index) {
  // The index is checked against the captured list, not the stored one.
  if (index < 0 || index >= files.count) return;
  // The list may change under the question (a save adds to it).
  const GrowString path = files[index];
  if (askToSaveChanges() == 0) return;
  docFromPath(path, false);
}

void qtMainAppWindow::clearRecentFiles() {
  preferences.setStringArray(recentFilesKey, GrowArray<GrowString>(), true);
}

// Keyboard shortcut overrides.

void qtMainAppWindow::recordCommandTable() {
  std::vector<QMenu*> menus;
  // Only the menu bar's top-level menus are collected, and entries without a submenu are skipped.
  for (QAction* entry : menuBar()->actions())
    if (entry->menu() != nullptr) menus.push_back(entry->menu());
  collectCommandTable(menus, shortcutActionMap, defaultShortcutMap);
}

// Reapplies the stored overrides to the actions recorded by recordCommandTable, so it depends on
// that table already existing.
void qtMainAppWindow::applyShortcutOverrides() {
  applyShortcutOverrideItems(
      preferences.getStringArray(kShortcutOverridesKey, GrowArray<GrowString>(), false),
      shortcutActionMap);
}

void qtMainAppWindow::editKeyboardShortcuts() {
  qtShortcutsDialog dialog(this, shortcutActionMap, defaultShortcutMap);
  // The dialog changes the actions as the user edits; it has no cancel.
  prompts->execDialog(&dialog);
  // The overrides are saved after the dialog closes, whatever its result, computed as the
  // difference between the current actions and their defaults.
  preferences.setStringArray(kShortcutOverridesKey,
                             shortcutOverrideItems(shortcutActionMap, defaultShortcutMap), true);
}
