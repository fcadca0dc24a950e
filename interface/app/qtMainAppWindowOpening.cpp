// The main window's roads for files coming in: the unsaved-changes
// question, the open and import commands, drops and open requests, and the
// reading of a project, an image or a GIF into the window, with the
// routines that bring the panels, title and colour management in line
// with the current document afterwards.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/FrameRateRange.h"
#include "fileio/DocumentFile.h"
#include "interface/app/AppFolders.h"
#include "interface/app/FileTypeLists.h"
#include "interface/app/OpenedFrames.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtAnimationPreviewWindow.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/ColorManagement.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"
#include "std_core/ImageByteBudget.h"

namespace {

// The colour-management schemes: 0 none, 1 work in sRGB, 2 convert to sRGB
// on export, 3 work in Adobe RGB, 4 convert to Adobe RGB on export.
constexpr int kColorManagementSchemes = 5;

// The working profile the views get under a scheme: sRGB (3) and Adobe RGB
// (4) for the two that work in them, none (0) for the others.
int workingProfileForScheme(int scheme) {
  if (scheme == 1) return 3;
  if (scheme == 3) return 4;
  return 0;
}

GrowArray<GrowString> buttons(std::initializer_list<const char*> labels) {
  GrowArray<GrowString> list;
  for (const char* label : labels) list.add(GrowString(label));
  return list;
}

bool isEmpty(const GrowString& text) { return text.getCString()[0] == '\0'; }

// The whole list of the open dialog: projects, images, then vector images.
GrowArray<GrowString> concatenated(std::initializer_list<GrowArray<GrowString>> lists) {
  GrowArray<GrowString> all;
  for (const GrowArray<GrowString>& list : lists) {
    for (int i = 0; i < list.count; ++i) all.add(list[i]);
  }
  return all;
}

const char* const kNewerVersionText =
    "This file was created with a newer version of Quillbeam, and may not have loaded "
    "properly. Make sure your version of Quillbeam is up-to-date to load all document "
    "features properly.";
const char* const kCannotOpenText =
    "Cannot open file. It may have been created with a newer version of Quillbeam, make sure "
    "your version of Quillbeam is up-to-date.";
const char* const kDamagedText =
    "This project file is damaged. Some layers or frames could not be read.";
const char* const kOverBudgetText =
    "Cannot open file. It holds more image data than fits in memory.";

}  // namespace

int qtMainAppWindow::askToSaveChanges() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr || !document->history.hasUnsavedChanges()) return 2;
  GrowArray<GrowString> labels = buttons({"Cancel", "Don't Save", "Save"});
  const int answer =
      prompts->message(this, GrowString("You have unsaved changes, would you like to save?"),
                       labels);
  if (answer != 2) return answer;
  // A Save As that was cancelled, or a save that failed, saved nothing: the
  // caller must not go on and discard the document.
  const GrowString path = currentFilePath;
  const bool saved = isEmpty(path) ? saveProjectAs() : saveToPath(path, false);
  return saved ? 2 : 0;
}

void qtMainAppWindow::openPath(const GrowString& path) {
  const OpenedFileKind kind = openedFileKind(path.getCString());
  if (kind == OpenedFileKind::Unknown) return;
  if (kind != OpenedFileKind::Project && documents->currentDocument() != nullptr) {
    GrowArray<GrowString> labels = buttons({"Cancel", "New Document", "Import"});
    const int answer = prompts->message(
        this, GrowString("Do you want to import this image or create a new document?"), labels);
    if (answer == 2) {
      // Nothing is replaced: no unsaved-changes question.
      docFromPath(path, true);
      return;
    }
    if (answer != 1) return;
  }
  if (askToSaveChanges() == 0) return;
  docFromPath(path, false);
}

void qtMainAppWindow::openFile() {
  if (askToSaveChanges() == 0) return;
  const GrowString folder = preferences.getString("LastLoadDirectory", "", false);
  const GrowString path =
      chooseFileToOpen(GrowString("Open File"), folder,
                       concatenated({getDocumentExtensions(), getImageExtensions(),
                                     getSvgExtensions()}));
  if (isEmpty(path)) return;
  preferences.setString("LastLoadDirectory", path.getDirectory(), false);
  // Whatever was chosen becomes a new document: nothing is imported here.
  docFromPath(path, false);
}

void qtMainAppWindow::importImage() {
  if (documents->currentDocument() == nullptr) {
    openFile();
    return;
  }
  const GrowString folder = preferences.getString("LastLoadDirectory", "", false);
  const GrowString path = chooseFileToOpen(
      GrowString("Import File"), folder, concatenated({getImageExtensions(), getSvgExtensions()}));
  if (isEmpty(path)) return;
  preferences.setString("LastLoadDirectory", path.getDirectory(), false);
  docFromPath(path, true);
}

GrowString qtMainAppWindow::chooseFileToOpen(const GrowString& title,
                                             const GrowString& startFolder,
                                             const GrowArray<GrowString>& extensions) {
  std::vector<std::string> lists;
  for (int i = 0; i < extensions.count; ++i) lists.emplace_back(extensions[i].getCString());
  const std::string chosen =
      prompts->openFile(this, title.getCString(), startFolder.getCString(), lists);
  return GrowString(chosen.c_str());
}

void qtMainAppWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData() != nullptr && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void qtMainAppWindow::dropEvent(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || !data->hasUrls()) return;
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty()) return;
  // Only the first file; a URL that names no local file gives nothing.
  const QString local = urls.first().toLocalFile();
  if (local.isEmpty()) return;
  event->acceptProposedAction();
  openPath(GrowString(local.toUtf8().constData()));
}

void qtMainAppWindow::docFromPath(const GrowString& path, bool importAsLayer) {
  if (isEmpty(path)) return;
  switch (openedFileKind(path.getCString())) {
    case OpenedFileKind::Project:
      openProjectFile(path, importAsLayer);
      return;
    case OpenedFileKind::Svg:
      docFromSvgPath(path, importAsLayer);
      return;
    case OpenedFileKind::Gif: {
      const uint64_t budget =
          gifImageByteBudget > 0 ? gifImageByteBudget : defaultImageByteBudget();
      openFrames(readGifFrames(path.getCString(), maxDocumentSize, budget), path, importAsLayer);
      return;
    }
    default:
      openFrames(readImageFrames(path.getCString(), maxDocumentSize), path, importAsLayer);
      return;
  }
}

void qtMainAppWindow::openProjectFile(const GrowString& path, bool importAsLayer) {
  // The file is read into a document of its own first: the open documents
  // are replaced only once it has loaded, so a file that fails leaves them
  // (with their path, title and scheme) as they were.
  const GrowString workFolder = makeWorkFolder();
  auto document = std::make_unique<AppDocument>(1000, 1000);
  bool damaged = false;
  const int result =
      readDocumentFile(document.get(), workFolder.getCString(), path.getCString(), &damaged);
  const bool loaded = result == kDocumentLoaded || result == kDocumentLoadedNewer;
  int scheme = -1;
  if (loaded) {
    if (!importAsLayer) {
      releaseDocumentHolders();
      documents->deleteAll();
    }
    scheme = document->colorProfileId;
    documents->addDocument(document.release());
    if (result == kDocumentLoadedNewer) {
      GrowArray<GrowString> ok = buttons({"OK"});
      prompts->message(this, GrowString(kNewerVersionText), ok);
    }
    // What was read of a damaged file opens without its path, as a new
    // document does: saving then asks where, and the file is not written
    // over with the part that survived unless the user chooses it.
    currentFilePath = damaged ? GrowString("") : path;
    updateWindowTitle(damaged ? std::string() : std::string(path.getCString()));
  } else {
    document.reset();
    GrowArray<GrowString> ok = buttons({"OK"});
    prompts->message(this, GrowString(kCannotOpenText), ok);
  }
  removeFolder(workFolder);
  refreshAllPanels();
  if (scheme >= 0) setColorManagementScheme(scheme);

  if (AppDocument* current = documents->currentDocument()) {
    const int count = std::min(current->palette.count, colorChooser->maxPaletteIndex + 1);
    colorChooser->palette.clear();
    for (int i = 0; i < count; ++i) colorChooser->palette.add(current->palette[i]);
    colorChooser->selection.clear();
    emit colorChooser->paletteChanged();
    colorChooser->update();
  }
  if (loaded && !importAsLayer) addRecentFile(path);
  canvas->updateDisplay(true, nullptr);
  if (loaded && damaged) {
    GrowArray<GrowString> ok = buttons({"OK"});
    prompts->message(this, GrowString(kDamagedText), ok);
  }
}

void qtMainAppWindow::openFrames(OpenedFrames opened, const GrowString& path,
                                 bool importAsLayer) {
  if (opened.overBudget) {
    GrowArray<GrowString> ok = buttons({"OK"});
    prompts->message(this, GrowString(kOverBudgetText), ok);
    return;
  }
  if (opened.frames.empty()) return;
  const GrowString name = path.getFileName();
  if (!importAsLayer) {
    releaseDocumentHolders();
    documents->deleteAll();
    refreshAllPanels();
    exportFileName = name;
    projectFileName = name;
    currentFilePath = "";
    // The new document has no project file yet: the title names none.
    updateWindowTitle(std::string());
  }

  // One bitmap layer, one frame per picture; each picture is freed as soon
  // as the layer holds its copy.
  const int count = static_cast<int>(opened.frames.size());
  const int width = opened.frames[0]->width;
  const int height = opened.frames[0]->height;
  auto* layer = new DocumentLayer(new FrameImageDataBitmap(opened.frames[0].get()), name);
  opened.frames[0].reset();
  for (int i = 1; i < count; ++i) {
    layer->insertFrame(-1);
    LayerFrame& last = layer->frames[layer->frames.count - 1];
    if (last.image == nullptr) {
      last.keyImage = true;
      last.image = new FrameImageDataBitmap(opened.frames[i].get());
    }
    opened.frames[i].reset();
  }

  AppDocument* current = documents->currentDocument();
  if (importAsLayer && current != nullptr) {
    current->history.beginGroup();
    if (count > current->frameCount) current->setFrameCount(count, true);
    current->addLayerWithUndo(layer, GrowString(""));
    current->history.endGroup();
  } else {
    AppDocument* document = documents->addNewDocument(width, height);
    document->pixelWidth = std::max(width, 1);
    document->pixelHeight = std::max(height, 1);
    document->setFrameCount(count, false);
    document->addLayer(layer, GrowString(""));
    document->updateFrameCountFromLayers();
    if (opened.frameRate > 0)
      document->framesPerSecond = clampedFramesPerSecond(static_cast<float>(opened.frameRate));
  }
  refreshAllPanels();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::releaseDocumentHolders() {
  // The current tool first (it may settle work into its document while that
  // still exists), then every other tool, which may still hold the document
  // it last saw.
  qtToolManager* tools = canvas->toolManager;
  const MatrixOld& view = canvas->camera.viewMatrix;
  if (tools->currentTool != nullptr) tools->currentTool->documentChanged(nullptr, view);
  for (int index = 0; index < 10; ++index) {
    qtCanvasTool* tool = tools->toolForIndex(index);
    if (tool != nullptr && tool != tools->currentTool) tool->documentChanged(nullptr, view);
  }
  tools->document = nullptr;
  pointPanelsAt(nullptr);
  layerEffectsWindow->shownLayer = nullptr;
  canvas->renderCache.invalidateAll();
  canvas->releaseDisplayCaches();
}

void qtMainAppWindow::pointPanelsAt(AppDocument* document) {
  layersWindow->document = document;
  layersWindow->rebuildRows();
  layersWindow->layoutWidgets(true);
  layerEffectsWindow->document = document;
  layerEffectsWindow->refresh();
  // Also drops the timeline's selected cell when the current frame moved.
  timeline->setDocument(document);
}

void qtMainAppWindow::refreshAllPanels() {
  AppDocument* document = documents->currentDocument();
  pointPanelsAt(document);
  if (document != nullptr) {
    ViewCamera& camera = canvas->camera;
    camera.documentRect[0] = 0.0f;
    camera.documentRect[1] = 0.0f;
    camera.documentRect[2] = static_cast<float>(document->width);
    camera.documentRect[3] = static_cast<float>(document->height);
    camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth,
                   camera.viewportHeight);
    camera.fitted = true;
    qtToolManager* tools = canvas->toolManager;
    tools->document = document;
    if (tools->currentTool != nullptr) tools->currentTool->documentChanged(document, camera.viewMatrix);
  }
  updateToolsWindowResolution();
  updateReferenceImagesMenu();
  if (document != nullptr) {
    welcomeNewButton->hide();
    welcomeOpenButton->hide();
  }
}

void qtMainAppWindow::setColorManagementScheme(int index) {
  if (index < 0 || index >= kColorManagementSchemes) index = previousColorManagementScheme;
  colorManagementScheme = index;
  preferences.setInt("ColorManagementScheme", index, false);
  for (size_t i = 0; i < colorManagementActions.size(); ++i) {
    if (colorManagementActions[i] != nullptr)
      colorManagementActions[i]->setChecked(static_cast<int>(i) == index);
  }
  workingProfileId = workingProfileForScheme(index);
  canvas->colorProfile.setColorProfile(workingProfileId);
  canvas->updateDisplay(true, nullptr);
  colorChooser->colorProfile.setColorProfile(workingProfileId);
  colorChooser->update();
  globalColorProfileManager().setColorProfile(workingProfileId);
  layerEffectsWindow->update();
  toolsWindow->colorProfile.setColorProfile(workingProfileId);
  toolsWindow->update();
  colorDropper->colorProfile.setColorProfile(workingProfileId);
  colorDropper->update();
  if (previewWindow != nullptr) previewWindow->colorProfile.setColorProfile(workingProfileId);
  update();
}
