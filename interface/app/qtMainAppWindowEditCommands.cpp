// The Edit menu's commands on the current document: undo and redo, the layer
// commands, copy and paste, resize, the bakes and colour management.
//
// Every document command takes the current document and does nothing
// without one, works on the current layer only when it is the master or in
// the tree, makes its edit through one document service that records its
// own undo step, and then refreshes the panels and redraws the canvas.
#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "document/AppDocument.h"
#include "document/DocumentLayer.h"
#include "document/FrameImageDataBitmap.h"
#include "document/LayerTree.h"
#include "document/PolygonBounds.h"
#include "document/undo/LayerUndoRecording.h"
#include "document/undo/UndoCommandAnimationChange.h"
#include "document/undo/UndoCommandDocumentPixelizeLevel.h"
#include "interface/app/ClipboardImage.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/SelectionMask.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtSizeDialog.h"
#include "interface/panels/qtToolsWindow.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"

namespace {

// The settings "Paste Layer Effects" takes from the kept layer that the
// effects step does not hold (it holds the effects, opacity and the two
// switches).
struct PastedLayerSettings {
  bool reference = false;
  bool tweening = true;
  int32_t blendMode = 0;
  int32_t currentFrame = 0;
  bool perFrameImages = false;
  bool collapsed = false;
  bool customPivot = false;
  DocumentLayerBase::Pivot pivot;

  static PastedLayerSettings of(const DocumentLayer& layer) {
    PastedLayerSettings s;
    s.reference = layer.reference;
    s.tweening = layer.tweening;
    s.blendMode = layer.blendMode;
    s.currentFrame = layer.currentFrame;
    s.perFrameImages = layer.perFrameImages;
    s.collapsed = layer.collapsed;
    s.customPivot = layer.customPivot;
    s.pivot = layer.pivot;
    return s;
  }
  // The current frame goes through the layer, which keeps it within its
  // frames (the kept layer may come from a document with more frames).
  void applyTo(DocumentLayer& layer) const {
    layer.reference = reference;
    layer.tweening = tweening;
    layer.blendMode = blendMode;
    layer.setCurrentFrame(currentFrame);
    layer.perFrameImages = perFrameImages;
    layer.collapsed = collapsed;
    layer.customPivot = customPivot;
    layer.pivot = pivot;
  }
};

// The area-select tool's selection while that tool is current; null
// otherwise.
const PolygonList* currentSelection(const qtCanvasWindow* canvas) {
  const qtToolManager* tools = canvas->toolManager;
  if (tools == nullptr || tools->areaSelectTool == nullptr) return nullptr;
  if (tools->currentTool != tools->areaSelectTool) return nullptr;
  return &tools->areaSelectTool->areaSelection.polygonList;
}

// Gives the current frame of a layer a transform key holding `t`.
void setTransformKey(DocumentLayer* layer, int frame, const LayerTransform& t) {
  layer->setKeyframe(DocumentLayer::KEY_TRANSFORM, true, frame, false);
  if (frame >= 0 && frame < layer->frames.count) layer->frames[frame].transform = t;
}

}  // namespace

// ---- Undo, redo and layer commands ----

void qtMainAppWindow::undo() { stepHistory(false); }

void qtMainAppWindow::redo() { stepHistory(true); }

// The panels, the tools panel and the view follow also when there was no
// step to take. A step may have taken the current layer out of the tree
// (undoing its addition, redoing its deletion): the master is then current.
void qtMainAppWindow::stepHistory(bool forward) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  document->previewSubstitutes.clear();
  if (forward) {
    document->history.redo();
  } else {
    document->history.undo();
  }
  document->setCurrentLayer(document->currentLayerInTree());
  document->setCurrentFrame(document->currentFrame);
  refreshPanels();
  updateToolsWindowResolution();
  canvas->refreshDocumentView();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::afterDocumentEdit() {
  refreshPanels();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::newPixelLayerHiRes() {
  AppDocument* document = documents->currentDocument();
  if (document != nullptr && document->addNewBitmapLayer(false)) afterDocumentEdit();
}

void qtMainAppWindow::newPixelLayerPixelized() {
  AppDocument* document = documents->currentDocument();
  if (document != nullptr && document->addNewBitmapLayer(true)) afterDocumentEdit();
}

void qtMainAppWindow::newVectorLayer() {
  AppDocument* document = documents->currentDocument();
  if (document != nullptr && document->addNewVectorLayer(toolsWindow->paintColor))
    afterDocumentEdit();
}

// These two act on the layers panel's document, through the panel's own
// button commands, so that the panel, the settings panel and the canvas
// follow as after a click on its buttons.
void qtMainAppWindow::duplicateLayer() { layersWindow->duplicateLayerButtonClicked(); }

void qtMainAppWindow::deleteLayer() { layersWindow->deleteLayerButtonClicked(); }

void qtMainAppWindow::flipLayerHorizontal() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr || document->currentLayerInTree() == nullptr) return;
  document->flipCurrentLayer(true, false);
  afterDocumentEdit();
}

void qtMainAppWindow::flipLayerVertical() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr || document->currentLayerInTree() == nullptr) return;
  document->flipCurrentLayer(false, true);
  afterDocumentEdit();
}

// ---- Copy and paste ----

void qtMainAppWindow::copy() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  delete copiedLayer;
  copiedLayer = nullptr;
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer == nullptr) return;
  copiedLayer = cloneLayerDeep(layer);
  if (copiedLayer == nullptr) return;

  IntImage image(document->pixelWidth, document->pixelHeight, IntImage::INT_IMG_RGBA,
                 IntImage::INT_IMG_8);
  image.fill(DoubleColor{0.0, 0.0, 0.0, 0.0}, false);
  document->renderFrame(&image, true, DocumentLayer::FrameParameters{-1, 0.0f}, layer);

  const PolygonList* selection = currentSelection(canvas);
  const bool masked = selection != nullptr &&
                      canvas->toolManager->areaSelectTool->areaSelection.hasSelection();
  if (masked) {
    // The mask is sampled at the centres of the rendered pixels, whatever
    // resolution the canvas shows, so the selection always applies.
    IntImage mask;
    rasterizeSelectionMask(*selection, cellCenterSampleCoordinates(image.width, document->width),
                           cellCenterSampleCoordinates(image.height, document->height), mask);
    image.drawImage(mask, 0, 0, 11);

    const PolygonBounds bounds = getPolygonListBounds(*selection);
    const float f = float(document->pixelWidth) / float(document->width);
    const float cw = f * bounds.width;
    const float ch = f * bounds.height;
    if (cw != 0.0f && ch != 0.0f && (cw < float(image.width) || ch < float(image.height))) {
      const float tw = std::trunc(cw);
      const float th = std::trunc(ch);
      IntImage cropped;
      // A box under one pixel leaves an empty picture; one too large to
      // hold (a selection reaching far outside the document) as well.
      if (tw >= 1.0f && th >= 1.0f && imageSizeAllowed(int64_t(tw), int64_t(th))) {
        cropped.create(int(tw), int(th), image.pixelFormat, image.bitDepth);
        cropped.fill(DoubleColor{0.0, 0.0, 0.0, 0.0}, false);
        image.copyRegionTo(cropped, int(std::trunc(f * bounds.x)), int(std::trunc(f * bounds.y)));
      }
      image = std::move(cropped);
    }
    // A copy of a selection is only a picture.
    delete copiedLayer;
    copiedLayer = nullptr;
  }

  if (image.width < 1 || image.height < 1) {
    copiedImage = QImage();
    return;
  }
  copyToQImage(copiedImage, image);
  if (copiedImage.isNull()) return;

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  copiedImage.save(&buffer, "PNG");
  auto* data = new QMimeData;
  data->setImageData(copiedImage);
  data->setData(QStringLiteral("image/png"), png);
  data->setData(QStringLiteral("PNG"), png);
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void qtMainAppWindow::paste() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;

  ClipboardImage clip =
      readClipboardImage(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
  if (clip.status == ClipboardImage::UNREADABLE) {
    GrowArray<GrowString> buttons;
    prompts->message(this, GrowString("The image on the clipboard could not be read."), buttons);
    return;
  }

  DocumentLayer* pasted = nullptr;
  if (clip.status == ClipboardImage::NONE) {
    if (copiedLayer == nullptr) return;
    pasted = cloneLayerDeep(copiedLayer);
  } else if (copiedLayer != nullptr && imageShowsPicture(clip.image, copiedImage)) {
    // The program's own last copy, back from the clipboard.
    pasted = cloneLayerDeep(copiedLayer);
  } else {
    const float imageWidth = float(clip.image.width);
    const float imageHeight = float(clip.image.height);
    // The layer's image takes over the decoded pixels without a copy.
    auto* image = new FrameImageDataBitmap();
    image->fullImage = new IntImage(std::move(clip.image));
    image->updateContentBounds();
    pasted = new DocumentLayer(image, GrowString("Clipboard Image"));
    const float r = std::min(float(document->width) / imageWidth,
                             float(document->height) / imageHeight);
    // A picture that fits counts as pixel art at the pixelized resolution.
    const float s = r < 1.0f ? r : float(document->width) / float(document->pixelWidth);
    const float scale[3] = {s, s, 0.0f};
    const float anchor[3] = {0.0f, 0.0f, 0.0f};
    pasted->setScaleAroundPoint(scale, anchor);
    if (const PolygonList* selection = currentSelection(canvas)) {
      const PolygonBounds bounds = getPolygonListBounds(*selection);
      if (bounds.width != 0.0f && bounds.height != 0.0f) {
        LayerTransform t = pasted->transformAtFrame(pasted->currentFrame);
        t.offsetX += bounds.x;
        t.offsetY += bounds.y;
        setTransformKey(pasted, pasted->currentFrame, t);
      }
    }
  }
  if (pasted == nullptr) return;

  DocumentLayer* current = document->currentLayerInTree();
  const GrowString path = current != nullptr ? document->getLayerPath(current) : GrowString("");
  document->addLayerWithUndo(pasted, path);
  afterDocumentEdit();
}

void qtMainAppWindow::pasteLayerEffectsReplace() { pasteLayerEffects(true); }

void qtMainAppWindow::pasteLayerEffectsAdd() { pasteLayerEffects(false); }

// The effects step restores the effects, the opacity and the two switches;
// the other pasted settings are swapped back and forth by a second step in
// the same group, so one Undo restores the layer as it was.
void qtMainAppWindow::pasteLayerEffects(bool replace) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr || copiedLayer == nullptr) return;
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer == nullptr) return;

  UndoHistory& history = document->history;
  history.beginGroup();
  pushLayerEffectsUndo(document);
  const GrowString path = document->getLayerPath(layer);
  auto held = std::make_shared<PastedLayerSettings>(PastedLayerSettings::of(*layer));
  auto swap = [document, path, held]() {
    DocumentLayer* target = layerFromPath(document, path);
    if (target == nullptr) return false;
    const PastedLayerSettings now = PastedLayerSettings::of(*target);
    held->applyTo(*target);
    *held = now;
    document->dropRenderCache();
    return true;
  };
  history.addCommand(new UndoCommandLambda(swap, swap));

  if (replace) {
    for (int i = 0; i < layer->effects.count; ++i) delete layer->effects[i];
    layer->effects.clear();
  }
  document->copyLayerEffects(layer, copiedLayer);
  layer->opacity = copiedLayer->opacity;
  layer->parentMasked = copiedLayer->parentMasked;
  layer->fxToChildren = copiedLayer->fxToChildren;
  PastedLayerSettings::of(*copiedLayer).applyTo(*layer);
  history.endGroup();
  document->dropRenderCache();
  afterDocumentEdit();
}

void qtMainAppWindow::pasteLayerTransform() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr || copiedLayer == nullptr) return;
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer == nullptr) return;
  document->pushLayerTransformUndo();
  setTransformKey(layer, layer->currentFrame, copiedLayer->transformAtFrame(-1));
  document->dropRenderCache();
  canvas->updateDisplay(true, nullptr);
}

// ---- Resize and bakes ----

void qtMainAppWindow::resizeProject() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  qtSizeDialog dialog(this, document->pixelWidth, document->pixelHeight, 3, maxDocumentSize,
                      float(document->width) / float(document->pixelWidth));
  if (prompts->execDialog(&dialog) == 0) return;
  const float scale = float(dialog.scaleField->text().toDouble());
  const int w = dialog.getWidth();
  const int h = dialog.getHeight();
  const float newWidth = std::trunc(scale * float(w));
  const float newHeight = std::trunc(scale * float(h));
  // Also refuses what no document can hold (and NaN) before it reaches an
  // integer.
  if (!(newWidth >= 1.0f && newHeight >= 1.0f && newWidth <= float(kMaxImagePixels) &&
        newHeight <= float(kMaxImagePixels) &&
        imageSizeAllowed(int64_t(newWidth), int64_t(newHeight))))
    return;

  UndoHistory& history = document->history;
  history.beginGroup();
  history.addCommand(new UndoCommandDocumentPixelizeLevel(document));
  history.addCommand(new UndoCommandAnimationChange(document));
  history.endGroup();

  const int oldWidth = document->width;
  const int oldHeight = document->height;
  document->width = int(newWidth);
  document->height = int(newHeight);
  // Layers keep their place relative to the document's centre.
  const float dx = float((double(document->width) - oldWidth) * 0.5);
  const float dy = float((double(document->height) - oldHeight) * 0.5);
  const GrowArray<DocumentLayer*> layers = collectDescendants(document->master.children);
  for (int i = 0; i < layers.count; ++i) {
    DocumentLayer* layer = layers[i];
    for (int f = 0; f < layer->frames.count; ++f) {
      if (!layer->frames[f].keyTransform) continue;
      LayerTransform t = layer->transformAtFrame(f);
      t.offsetX += dx;
      t.offsetY += dy;
      setTransformKey(layer, f, t);
    }
  }
  const float k = 1.0f / std::max(scale, 1.0f);
  document->pixelWidth = std::max(1, int(std::trunc(newWidth * k)));
  document->pixelHeight = std::max(1, int(std::trunc(newHeight * k)));
  document->dropRenderCache();
  refreshAllPanels();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::bakeProjectResolution() { bakeProject(false); }

void qtMainAppWindow::bakeProjectResolutionAndEffects() { bakeProject(true); }

void qtMainAppWindow::bakeProject(bool withEffects) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  document->bakeProjectResolution(withEffects);
  refreshAllPanels();
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::bakeLayerResolution() { bakeCurrentLayer(false, false); }

void qtMainAppWindow::bakeLayerResolutionAndEffects() { bakeCurrentLayer(true, false); }

void qtMainAppWindow::bakeLayerTransform() { bakeCurrentLayer(false, true); }

// The transform bake renders the layer alone, through its transform, at the
// full document size; the pixelized size is lent for it and given back.
void qtMainAppWindow::bakeCurrentLayer(bool withEffects, bool transformOnly) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  DocumentLayer* layer = document->currentLayerInTree();
  if (layer == nullptr) return;
  if (transformOnly) {
    const int32_t keptWidth = document->pixelWidth;
    const int32_t keptHeight = document->pixelHeight;
    document->pixelWidth = document->width;
    document->pixelHeight = document->height;
    document->bakeLayer(layer, false, false);
    document->pixelWidth = keptWidth;
    document->pixelHeight = keptHeight;
    document->dropRenderCache();
  } else {
    document->bakeLayer(layer, withEffects, true);
  }
  refreshPanels();
  updateToolsWindowResolution();
  canvas->updateDisplay(true, nullptr);
}

// ---- Colour management ----

void qtMainAppWindow::colorManagementActionTriggered() { applyColorManagementAction(sender()); }

void qtMainAppWindow::applyColorManagementAction(const QObject* action) {
  if (action == nullptr) return;
  if (action == convertGifsToSrgbAction) {
    const bool on = convertGifsToSrgbAction->isChecked();
    preferences.setInt("ConvertGifsToSrgbOnExport", on ? 1 : 0, false);
    convertGifsToSrgbAction->setChecked(on);
    return;
  }
  for (size_t i = 0; i < colorManagementActions.size(); ++i)
    if (colorManagementActions[i] == action) setColorManagementScheme(int(i));
}
