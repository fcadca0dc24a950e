// Layer-effect presets: exporting the current layer's effects as a preset
// file, importing one onto the current layer, the "Effects Presets" menus
// that list the presets folder, and seeding that folder with the built-in
// presets at start.
#include <QDesktopServices>
#include <QKeySequence>
#include <QMenu>
#include <QUrl>

#include <memory>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/undo/LayerUndoRecording.h"
#include "effects/ImageEffect.h"
#include "fileio/ConsoleLine.h"
#include "fileio/EffectPresetFile.h"
#include "fileio/EffectPresetSeeding.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasWindow.h"

namespace {

// The extension is stored without a dot. It is used both as the dialogs' filter and in the default
// name Effect.qbfx.
constexpr const char* kPresetExtension = "qbfx";
// Loading and saving remember separate directories.
constexpr const char* kLoadDirectoryKey = "LastLayerEffectsLoadDirectory";
constexpr const char* kSaveDirectoryKey = "LastLayerEffectsSaveDirectory";

}  // namespace

// The folder ends in a slash, so callers append a file name directly, as on the export path and in
// the presets menu.
GrowString qtMainAppWindow::effectPresetsFolder() {
  return getAppDataFolder() + "/Presets/LayerFX/";
}

// Nothing happens without a current document. When the dialog returns an empty path the import
// stops before any directory is remembered.
void qtMainAppWindow::importLayerEffects() {
  if (documents->currentDocument() == nullptr) return;
  const GrowString startFolder = preferences.getString(kLoadDirectoryKey, "", false);
  GrowArray<GrowString> extensions;
  extensions.add(kPresetExtension);
  const GrowString path = chooseFileToOpen("Import File", startFolder, extensions);
  if (path.getCString()[0] == '\0') return;
  preferences.setString(kLoadDirectoryKey, path.getDirectory(), true);
  importLayerEffectsFile(path);
}

void qtMainAppWindow::exportLayerEffects(bool toPresetsFolder) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer == nullptr) return;

  GrowString startPath = preferences.getString(kSaveDirectoryKey, "", false);
  // Saving to presets ignores the remembered directory and proposes Effect.qbfx inside the presets
  // folder.
  if (toPresetsFolder) startPath = effectPresetsFolder() + "Effect." + kPresetExtension;
  const GrowString path =
      prompts->saveFile(this, "Export Layer Effects", startPath, kPresetExtension);
  if (path.getCString()[0] == '\0') return;

  // The archive is built in a temporary work folder, which is removed after the write whether or
  // not it succeeded.
  const GrowString workFolder = makeWorkFolder();
  // Only the plain export remembers where it saved.
  if (!toPresetsFolder) preferences.setString(kSaveDirectoryKey, path.getDirectory(), true);
  // The file holds one preset document, built from the layer's effect list and the document's
  // version.
  const std::vector<XmlNode> elements{effectPresetDocument(layer->effects, document->version)};
  const bool saved =
      writeEffectPresetArchive(elements, workFolder.getCString(), path.getCString());
  removeFolder(workFolder);
  if (!saved) {
    GrowArray<GrowString> buttons;
    buttons.add("OK");
    prompts->message(this, "Cannot save the layer effects file.", buttons);
  }
}

// Reads the file's effects into owned pointers through a temporary work folder. A file that yields
// no effects adds no undo step and no effects, yet the panels are still refreshed and the canvas
// redrawn.
void qtMainAppWindow::importLayerEffectsFile(const GrowString& path) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer == nullptr) return;

  const GrowString workFolder = makeWorkFolder();
  std::vector<std::unique_ptr<ImageEffect>> effects =
      readEffectPresetFile(path.getCString(), workFolder.getCString());
  if (!effects.empty()) {
    // One step holds the list as it was, however many effects arrive.
    pushLayerEffectsUndo(document);
    // release() hands each effect's ownership to the layer's list. The effects are appended after
    // the ones already there.
    for (std::unique_ptr<ImageEffect>& effect : effects) layer->effects.add(effect.release());
  }
  removeFolder(workFolder);
  refreshPanels();
  canvas->updateDisplay(true, nullptr);
}

// Rebuilt from scratch on each call. One entry per preset file comes first, then a separator and
// the two fixed commands. Every entry has its shortcut cleared.
void qtMainAppWindow::rebuildEffectPresetsMenu(QMenu* menu) {
  menu->clear();
  const GrowString folder = effectPresetsFolder();
  for (const EffectPresetEntry& entry : listEffectPresets(folder.getCString())) {
    QAction* action = menu->addAction(QString::fromUtf8(entry.label.c_str()));
    action->setShortcut(QKeySequence());
    const GrowString path = folder + entry.fileName.c_str();
    // The full path is captured by value, so each entry keeps its own file even after the loop's
    // copy is gone.
    connect(action, &QAction::triggered, this, [this, path]() { importLayerEffectsFile(path); });
  }
  menu->addSeparator();
  QAction* save = menu->addAction("Save Current To Presets");
  save->setShortcut(QKeySequence());
  connect(save, &QAction::triggered, this, [this]() { saveCurrentToPresets(); });
  QAction* reveal = menu->addAction("Reveal Presets Folder");
  reveal->setShortcut(QKeySequence());
  connect(reveal, &QAction::triggered, this, [this, folder]() { revealPresetsFolder(folder); });
}

void qtMainAppWindow::saveCurrentToPresets() { exportLayerEffects(true); }

void qtMainAppWindow::revealPresetsFolder(const GrowString& folder) {
  // A file URL made from the path itself: "#", "?" and "%" stay part of it.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(folder.getCString())));
  // The folder is also logged to the console.
  printConsoleLine("triggered fx preset, prefs at %s\n", folder.getCString());
}

void qtMainAppWindow::seedBuiltInEffectPresets() {
  seedEffectPresets(preferences, effectPresetsFolder().getCString());
}
