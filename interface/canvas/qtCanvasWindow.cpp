#include "interface/canvas/qtCanvasWindow.h"

#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include "document/AppDocument.h"
#include "document/render/FrameRenderer.h"
#include "interface/canvas/CanvasDisplaySizes.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtToolManager.h"

namespace {

constexpr int RGBA = IntImage::INT_IMG_RGBA;
constexpr int DEPTH8 = IntImage::INT_IMG_8;

// Onion frames keep a fifth of their alpha.
constexpr float kOnionAlpha = 0.2f;

// The record that decides a layer's visibility at its current frame: the
// nearest visibility key at or before it (frame 0 when none is); null for a
// layer without records.
LayerFrame* visibilityKeyInForce(DocumentLayer* layer) {
  if (layer->frames.count == 0) return nullptr;
  int frame = layer->currentFrame;
  if (frame < 0) frame = 0;
  if (frame >= layer->frames.count) frame = layer->frames.count - 1;
  while (frame > 0 && !layer->frames[frame].keyVisibility) --frame;
  return &layer->frames[frame];
}

// Shows a solo layer for one render: visible, at blend mode Standard. The
// destructor puts both back, also when the render throws.
class SoloLayerScope {
 public:
  explicit SoloLayerScope(DocumentLayer* layer) : layer_(layer) {
    if (layer_ == nullptr) return;
    blendMode_ = layer_->blendMode;
    if (LayerFrame* key = visibilityKeyInForce(layer_)) {
      visible_ = key->visible;
      key->visible = true;
    }
    layer_->blendMode = 0;
  }
  ~SoloLayerScope() {
    if (layer_ == nullptr) return;
    layer_->blendMode = blendMode_;
    if (LayerFrame* key = visibilityKeyInForce(layer_)) key->visible = visible_;
  }
  SoloLayerScope(const SoloLayerScope&) = delete;
  SoloLayerScope& operator=(const SoloLayerScope&) = delete;

 private:
  DocumentLayer* layer_;
  int32_t blendMode_ = 0;
  bool visible_ = true;
};

// The parameters of a render of frame (-1: each layer at its own) at time.
DocumentLayer::FrameParameters frameAt(int frame, float time) { return {frame, time}; }

}  // namespace

qtCanvasWindow::qtCanvasWindow(QWidget* parent, DocumentList* documentList)
    : QWidget(parent),
      documents(documentList),
      lastMouseEvent(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);

  displayTimer = new QTimer(this);
  displayTimer->setSingleShot(true);
  displayTimer->setInterval(displayTimerInterval);
  connect(displayTimer, &QTimer::timeout, this, &qtCanvasWindow::updateDisplayTimerFired);

  toolManager = new qtToolManager(this);
  coordinateLabel = new QLabel(QString(), this);

  connect(toolManager, &qtToolManager::changedDrawingRect, this,
          &qtCanvasWindow::subwindowChangedDrawingRect);
  connect(toolManager, &qtToolManager::changedDrawing, this,
          &qtCanvasWindow::subwindowChangedDrawing);
  connect(toolManager, &qtToolManager::changedCurrentLayer, this,
          &qtCanvasWindow::changedCurrentLayer);
  connect(toolManager, &qtToolManager::startingPaintStroke, this,
          &qtCanvasWindow::startingPaintStroke);
  connect(toolManager, &qtToolManager::changedTransform, this,
          &qtCanvasWindow::changedTransform);

  // The document rectangle is still empty: the fit leaves the identity.
  camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth,
                 camera.viewportHeight);
  camera.fitted = true;
}

qtCanvasWindow::~qtCanvasWindow() { releaseDisplayCaches(); }

void qtCanvasWindow::releaseDisplayCaches() {
  delete displayImage;
  displayImage = nullptr;
  delete displayQImage;
  displayQImage = nullptr;
  delete referenceQImage;
  referenceQImage = nullptr;
}

void qtCanvasWindow::updateDisplay(bool repaint, DocumentLayer* soloLayer) {
  displayTimer->stop();
  AppDocument* document = documents != nullptr ? documents->currentDocument() : nullptr;
  if (document == nullptr) {
    releaseDisplayCaches();
    if (repaint) update();
    return;
  }
  DocumentLayer* layer = soloLayer != nullptr ? soloLayer : &document->master;
  {
    SoloLayerScope solo(soloLayer);

    // Sized here, so the renderer never has to shrink the target itself.
    const CanvasImageSize size = displaySizeOf(*document);
    if (displayImage == nullptr) displayImage = new IntImage();
    displayImage->recreate(size.width, size.height, RGBA, DEPTH8);

    const int current = document->currentFrame;
    const float fps = document->framesPerSecond;
    if (!showOnionSkin || document->frameCount < 2) {
      document->renderFrame(displayImage, false, frameAt(current, float(current) / fps), layer);
    } else {
      renderWithOnionSkin(document, layer);
    }

    if (displayQImage == nullptr) displayQImage = new QImage();
    if (!dropperCapture) convertImageToDisplay(*displayImage, colorProfile);
    // Replaces a QImage of another size itself.
    copyToQImage(*displayQImage, *displayImage);

    updateReferenceImage(document);
  }
  if (repaint) update();
}

void qtCanvasWindow::renderWithOnionSkin(AppDocument* document, DocumentLayer* layer) {
  const int current = document->currentFrame;
  const float fps = document->framesPerSecond;
  onionScratch.recreate(displayImage->width, displayImage->height, RGBA, DEPTH8);
  displayImage->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);

  auto drawOnionFrame = [&](int frame, const DoubleColor& tint) {
    document->renderFrame(&onionScratch, false, frameAt(frame, float(frame) / fps), layer);
    onionScratch.multiplyAlpha(kOnionAlpha);
    if (recolorOnionSkin) onionScratch.fill(tint, true);
    displayImage->drawImage(onionScratch, 0, 0, 0);
  };
  // Farthest before-frame first, then the after-frames nearest first; frames
  // outside the timeline are left out (no wrap-around).
  for (int k = onionBeforeFrames; k >= 1; --k)
    if (current - k >= 0) drawOnionFrame(current - k, DoubleColor(0.0, 1.0, 0.0, 1.0));
  for (int k = 1; k <= onionAfterFrames; ++k)
    if (current + k < document->frameCount)
      drawOnionFrame(current + k, DoubleColor(1.0, 0.0, 0.0, 1.0));

  // The current frame on top, unfaded: every layer at its own current frame
  // (the document's), at the current frame's time like the plain path, so
  // time-driven effects look the same with the onion skin on and off.
  document->renderFrame(&onionScratch, false, frameAt(-1, float(current) / fps), layer);
  displayImage->drawImage(onionScratch, 0, 0, 0);
}

void qtCanvasWindow::updateReferenceImage(AppDocument* document) {
  // Only a reference layer's own visibility counts, not its parents'.
  GrowArray<DocumentLayer*> refs;
  const GrowArray<DocumentLayer*> all = collectReferenceLayers(document->master.children);
  for (int i = 0; i < all.count; ++i)
    if (all[i]->visibilityInForce(all[i]->currentFrame)) refs.add(all[i]);

  if (refs.count == 0) {
    delete referenceQImage;
    referenceQImage = nullptr;
    return;
  }
  bool render = referenceQImage == nullptr || referenceJobs.size() != size_t(refs.count);
  for (int i = 0; !render && i < refs.count; ++i) render = !referenceJobs[size_t(i)].matches(refs[i]);
  if (!render) return;

  const CanvasImageSize size =
      referenceSizeOf(document->width, document->height, referenceImageSize);
  referenceJobs.clear();
  referenceJobs.reserve(size_t(refs.count));
  for (int i = 0; i < refs.count; ++i) referenceJobs.push_back(CanvasRenderJob::capture(refs[i]));

  referenceScratch.recreate(size.width, size.height, RGBA, DEPTH8);
  referenceScratch.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  // Document coordinates to reference-image pixels.
  MatrixOld toReference;
  const float s = float(size.width) / float(document->width);
  toReference.m[0] = s;
  toReference.m[5] = s;
  // The last reference first, so the first ends on top.
  for (int i = refs.count - 1; i >= 0; --i) {
    DocumentLayer* ref = refs[i];
    if (ref->opacity >= 1.0f) {
      ref->drawFrameImage(&referenceScratch, -1, &toReference);
      continue;
    }
    referenceLayerScratch.recreate(size.width, size.height, RGBA, DEPTH8);
    referenceLayerScratch.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    ref->drawFrameImage(&referenceLayerScratch, -1, &toReference);
    referenceLayerScratch.multiplyAlpha(ref->opacity);
    referenceScratch.drawImage(referenceLayerScratch, 0, 0, 0);
  }
  if (!dropperCapture) convertImageToDisplay(referenceScratch, colorProfile);
  if (referenceQImage == nullptr) referenceQImage = new QImage();
  copyToQImage(*referenceQImage, referenceScratch);
}

void qtCanvasWindow::zoomToPixelScale(float factor) {
  AppDocument* document = documents != nullptr ? documents->currentDocument() : nullptr;
  if (document == nullptr) return;
  const float shown = float(document->pixelPreview ? document->pixelWidth : document->width);
  const float scale = camera.scale();
  // A collapsed view has no scale to correct.
  if (!(scale > 0.0f) || document->width <= 0) return;
  camera.zoomAroundPoint(false, factor * shown / (scale * float(document->width)),
                         float(width()) / 2.0f, float(height()) / 2.0f);
  updateDisplay(true, nullptr);
}

void qtCanvasWindow::refreshDocumentView() {
  AppDocument* document = documents != nullptr ? documents->currentDocument() : nullptr;
  if (document == nullptr) return;
  const float w = float(document->width), h = float(document->height);
  float* rect = camera.documentRect;
  if (rect[0] != 0.0f || rect[1] != 0.0f || rect[2] != w || rect[3] != h || camera.fitted) {
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = w;
    rect[3] = h;
    camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth,
                   camera.viewportHeight);
    camera.fitted = true;
  }
  toolManager->document = document;
  if (toolManager->currentTool != nullptr)
    toolManager->currentTool->documentChanged(document, camera.viewMatrix);
}

void qtCanvasWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  toolManager->raise();
  toolManager->move(0, 0);
  toolManager->resize(size());
  const float inset = float(viewportInset);
  camera.viewportX = inset;
  camera.viewportY = inset;
  camera.viewportWidth = float(width()) - 2.0f * inset;
  camera.viewportHeight = float(height()) - 2.0f * inset;
  if (camera.fitted) {
    camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth,
                   camera.viewportHeight);
    camera.fitted = true;
  }
}

void qtCanvasWindow::subwindowChangedDrawingRect(QRect) { updateDisplay(true, nullptr); }

void qtCanvasWindow::subwindowChangedDrawing() { updateDisplay(true, nullptr); }

void qtCanvasWindow::updateDisplayTimerFired() { updateDisplay(true, nullptr); }
