/*
 * Renders the current document into an 8-bit RGBA image, converts it into a QImage through the
 * colour profile and paints it with the reference image, tiling, outline and grid; it also routes
 * mouse and wheel input to the tool manager's current tool, panning and zooming the camera when
 * the tool does not consume the event. A tool's changedCurrentLayerOnly signals accumulate a
 * declaration of changed pixels; the next changedDrawing or changedDrawingRect hands a copy to
 * renderDisplay, which may then reuse the render cache and repaint only that region. Every render
 * clears the pending declaration, and the three display images are owned here and rebuilt lazily
 * after releaseDisplayCaches.
 */
#include "interface/canvas/qtCanvasWindow.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "document/AppDocument.h"
#include "document/render/FrameRenderer.h"
#include "interface/canvas/CanvasDisplaySizes.h"
#include "interface/canvas/CanvasGlobals.h"
#include "interface/canvas/CanvasPaintGeometry.h"
#include "interface/canvas/CanvasUpdateRect.h"
#include "interface/canvas/DisplayConversion.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtShapesTool.h"
#include "interface/canvas/qtToolManager.h"
#include "std_core/StoreSample.h"

namespace {

// The display image is kept in exactly this format and depth; renderDisplay recreates it whenever
// either differs.
constexpr int RGBA = IntImage::INT_IMG_RGBA;
constexpr int DEPTH8 = IntImage::INT_IMG_8;

// Onion frames keep a fifth of their alpha.
constexpr float kOnionAlpha = 0.2f;

// The record that decides a layer's visibility at its current frame: the
// nearest visibility key at or before it (frame 0 when none is); null for a
// layer without records.
LayerFrame* visibilityKeyInForce(DocumentLayer* layer) {
  if (layer->frames.count == 0) return nullptr;
  // Out-of-range current frames are clamped: with 5 records, frame 7 starts the search at record 4
  // and frame -2 at record 0.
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
  // A null layer makes both constructor and destructor do nothing, which is the plain render of
  // the whole document.
  explicit SoloLayerScope(DocumentLayer* layer) : layer_(layer) {
    if (layer_ == nullptr) return;
    blendMode_ = layer_->blendMode;
    // A layer without records has no key to force; visible_ then keeps its default and the
    // destructor restores nothing.
    if (LayerFrame* key = visibilityKeyInForce(layer_)) {
      visible_ = key->visible;
      key->visible = true;
    }
    layer_->blendMode = 0;
  }
  // The key is looked up again here, so the layer's current frame and records must be the same as
  // at construction for the saved visibility to go back onto the same record.
  ~SoloLayerScope() {
    if (layer_ == nullptr) return;
    layer_->blendMode = blendMode_;
    if (LayerFrame* key = visibilityKeyInForce(layer_)) key->visible = visible_;
  }
  // Not copyable: a copy would restore the saved blend mode and visibility a second time.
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
  // Moves arrive with no button held as well, which the buttonless branch of each tool's
  // mouseMoveEventCustom (the hover test) depends on.
  setMouseTracking(true);

  // Single-shot and restarted by each wheel step, so a burst of zoom steps leads to one re-render,
  // displayTimerInterval after the last step; renderDisplay stops it whenever a render runs
  // earlier.
  displayTimer = new QTimer(this);
  displayTimer->setSingleShot(true);
  displayTimer->setInterval(displayTimerInterval);
  connect(displayTimer, &QTimer::timeout, this, &qtCanvasWindow::updateDisplayTimerFired);

  // A child of the canvas; resizeEvent keeps it on top and covering the whole widget.
  toolManager = new qtToolManager(this);
  coordinateLabel = new QLabel(QString(), this);

  // Both drawing signals re-render with the pending declaration; changedCurrentLayerOnly below
  // only adds to that declaration and renders nothing itself.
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
  connect(toolManager, &qtToolManager::changedCurrentLayerOnly, this,
          &qtCanvasWindow::subwindowChangedCurrentLayerOnly);

  // The document rectangle is still empty: the fit leaves the identity.
  camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth,
                 camera.viewportHeight);
  // While fitted stays set, resizeEvent and refreshDocumentView refit the view.
  camera.fitted = true;
}

// The display images are raw pointers owned by the canvas.
qtCanvasWindow::~qtCanvasWindow() { releaseDisplayCaches(); }

void qtCanvasWindow::setToolByIndex(int index, int shapeMode) {
  // Blank over an open document by default; the five tools listed below get an arrow instead. An
  // index outside SELECT to AREA_SELECT changes no tool but still sets this cursor.
  Qt::CursorShape shape = currentDocument() != nullptr ? Qt::BlankCursor : Qt::ArrowCursor;
  if (index >= CANVAS_TOOL_SELECT && index <= CANVAS_TOOL_AREA_SELECT) {
    // While the previous tool is still current, so a brush-like tool hands
    // its radius on.
    if (index == CANVAS_TOOL_BRUSH || index == CANVAS_TOOL_MASKED_BRUSH || index == CANVAS_TOOL_ERASE)
      toolManager->syncBrushRadius();
    switch (index) {
      case CANVAS_TOOL_SELECT:
      case CANVAS_TOOL_TRANSFORM:
      case CANVAS_TOOL_SHAPES:
      case CANVAS_TOOL_CURVE:
      case CANVAS_TOOL_AREA_SELECT:
        shape = Qt::ArrowCursor;
        break;
      default:
        break;
    }
    toolIndex = index;
    toolShapeMode = shapeMode;
    // Shape mode 1 selects the circle; every other value the rectangle.
    if (index == CANVAS_TOOL_SHAPES && toolManager->shapesTool != nullptr) {
      toolManager->shapesTool->shapeMode =
          shapeMode == 1 ? qtShapesTool::SHAPE_CIRCLE : qtShapesTool::SHAPE_RECTANGLE;
    }
    // When the manager has no tool for the index, no tool is set here.
    if (qtCanvasTool* tool = toolManager->toolForIndex(index)) toolManager->setTool(tool);
  }
  setCursor(shape);
}

void qtCanvasWindow::releaseDisplayCaches() {
  // Everything freed here is recreated on demand by renderDisplay, so this may run at any time, as
  // it does when no document is open.
  renderCache.invalidateAll();
  delete displayImage;
  displayImage = nullptr;
  delete displayQImage;
  displayQImage = nullptr;
  delete referenceQImage;
  referenceQImage = nullptr;
}

void qtCanvasWindow::updateDisplay(bool repaint, DocumentLayer* soloLayer) {
  // An empty declaration never qualifies for the cache, so this always renders the whole image
  // from scratch.
  renderDisplay(repaint, soloLayer, Declaration());
}

void qtCanvasWindow::renderDisplay(bool repaint, DocumentLayer* soloLayer,
                                   const Declaration& declared) {
  ++rendersRun;
  // This render covers whatever the pending zoom timer would have rendered.
  displayTimer->stop();
  // A declaration serves the redraw that follows it, or none.
  declaration = Declaration();
  AppDocument* document = documents != nullptr ? documents->currentDocument() : nullptr;
  // Without a document nothing is drawn into; a repaint of the whole widget clears the area to the
  // workspace colour.
  if (document == nullptr) {
    releaseDisplayCaches();
    lastUpdateRect = repaint ? rect() : QRect();
    if (repaint) update();
    return;
  }
  DocumentLayer* layer = soloLayer != nullptr ? soloLayer : &document->master;
  // Onion skinning needs at least two frames; with one frame the plain, cacheable path is taken.
  const bool onion = showOnionSkin && document->frameCount >= 2;
  // The cache serves only the plain render of the whole document, and only
  // for a change its tool vouched for in this document and layer.
  const bool cached = soloLayer == nullptr && !onion && declared.made &&
                      declared.document == document && declared.layer == document->currentLayer;
  bool referenceChanged = false;
  PixelRect convertedRect;
  {
    // Scoped so the solo layer's blend mode and visibility are back before the repaint region is
    // worked out.
    SoloLayerScope solo(soloLayer);

    // Sized here, so the renderer never has to shrink the target itself.
    const CanvasImageSize size = displaySizeOf(*document);
    if (displayImage == nullptr) displayImage = new IntImage();
    // Cached pixels belong to the old size or format, so they are all dropped before the target is
    // recreated.
    if (displayImage->width != size.width || displayImage->height != size.height ||
        displayImage->pixelFormat != RGBA || displayImage->bitDepth != DEPTH8) {
      renderCache.invalidateAll();
      displayImage->recreate(size.width, size.height, RGBA, DEPTH8);
    }
    const PixelRect whole{0, 0, displayImage->width, displayImage->height};

    // Time is frame over rate: frame 12 at 24 frames per second renders at 0.5 seconds.
    const int current = document->currentFrame;
    const float fps = document->framesPerSecond;
    PixelRect changed = whole;
    if (cached) {
      ++consumedDeclarations;
      // A whole-layer declaration, or one with no rectangle, invalidates the whole focus;
      // otherwise only the declared image rectangle is re-rendered through the cache.
      if (declared.wholeLayer || declared.imageRect.isEmpty()) {
        renderCache.invalidateFocus();
      } else {
        const QRect& r = declared.imageRect;
        renderCache.invalidateFocus(IntImage::Bounds{r.x(), r.y(), r.width(), r.height()});
      }
      document->renderFrame(displayImage, false, frameAt(current, float(current) / fps), layer,
                            &renderCache);
      // Only the pixels the cached render rewrote go through the conversion below.
      changed = renderCache.changedRect();
    } else {
      // Written without the cache: it must not build on what it kept.
      renderCache.invalidateAll();
      if (!onion) {
        document->renderFrame(displayImage, false, frameAt(current, float(current) / fps),
                              layer);
      } else {
        renderWithOnionSkin(document, layer);
      }
    }

    // Only the changed pixels need converting when nothing else about the
    // conversion changed.
    if (displayQImage == nullptr) displayQImage = new QImage();
    const ConversionSettings settings = currentConversionSettings();
    // A new QImage has no converted pixels yet, and a changed profile or capture mode makes every
    // old pixel stale; either case converts the whole image.
    if (displayQImage->size() != QSize(whole.x1, whole.y1) ||
        displayQImage->format() != QImage::Format_ARGB32) {
      *displayQImage = QImage(whole.x1, whole.y1, QImage::Format_ARGB32);
      changed = whole;
    } else if (!(settings == converted)) {
      changed = whole;
    }
    convertRenderToDisplay(*displayImage, changed, colorProfile, !dropperCapture, conversionBlock,
                           *displayQImage);
    // Kept for the comparison on the next render.
    converted = settings;
    convertedRect = changed;

    // Returns true when the reference image was created, replaced or removed, which forces a full
    // repaint below.
    referenceChanged = updateReferenceImage(document);
  }

  // A full update, tiled copies and a new reference image repaint the whole
  // widget; a declared change only where its pixels are shown.
  QRect region = rect();
  QRect shown;
  // Tiling (tileMode bits 0 and 1) shows the image several times and a new reference image lies
  // over all of it, so in those cases, or when the change maps to no widget rectangle, the whole
  // widget is repainted.
  if (cached && (tileMode & 3) == 0 && !referenceChanged &&
      widgetRectOfOutputChange(convertedRect, displayImage->width, displayImage->height,
                               document->width, document->height, camera.viewMatrix, &shown))
    region = shown.intersected(rect());
  // Without a repaint the recorded update rectangle is empty.
  lastUpdateRect = repaint ? region : QRect();
  if (repaint && !region.isEmpty()) update(region);
}

qtCanvasWindow::ConversionSettings qtCanvasWindow::currentConversionSettings() const {
  // Any change in profile id, validity, serial or dropper capture between two renders makes
  // renderDisplay convert the whole image again.
  ConversionSettings settings;
  settings.made = true;
  settings.profileId = colorProfile.getProfileId();
  settings.valid = colorProfile.isValid();
  settings.serial = colorProfile.getSerial();
  settings.capture = dropperCapture;
  return settings;
}

void qtCanvasWindow::renderWithOnionSkin(AppDocument* document, DocumentLayer* layer) {
  const int current = document->currentFrame;
  const float fps = document->framesPerSecond;
  onionScratch.recreate(displayImage->width, displayImage->height, RGBA, DEPTH8);
  // Cleared to transparent so the faded frames composite onto nothing of the previous render.
  displayImage->fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);

  // Each neighbour frame is rendered at its own time into the scratch, faded to a fifth of its
  // alpha, optionally tinted (green before, red after) and composited under whatever is drawn
  // later.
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
  // With current frame 3, five frames and three after-frames, only frame 4 is drawn; frames 6 and
  // 7 do not exist.
  for (int k = 1; k <= onionAfterFrames; ++k)
    if (current + k < document->frameCount)
      drawOnionFrame(current + k, DoubleColor(1.0, 0.0, 0.0, 1.0));

  // The current frame on top, unfaded: every layer at its own current frame
  // (the document's), at the current frame's time like the plain path, so
  // time-driven effects look the same with the onion skin on and off.
  document->renderFrame(&onionScratch, false, frameAt(-1, float(current) / fps), layer);
  displayImage->drawImage(onionScratch, 0, 0, 0);
}

// Renders the visible reference layers into referenceQImage only when the set of layers or their
// captured state differs from the last render.
bool qtCanvasWindow::updateReferenceImage(AppDocument* document) {
  // Only a reference layer's own visibility counts, not its parents'.
  GrowArray<DocumentLayer*> refs;
  const GrowArray<DocumentLayer*> all = collectReferenceLayers(document->master.children);
  for (int i = 0; i < all.count; ++i)
    if (all[i]->visibilityInForce(all[i]->currentFrame)) refs.add(all[i]);

  // With no visible reference layer the image is dropped; the result says whether one existed,
  // since its removal changes what is shown.
  if (refs.count == 0) {
    const bool had = referenceQImage != nullptr;
    delete referenceQImage;
    referenceQImage = nullptr;
    return had;
  }
  // A different number of layers, or any layer that no longer matches its captured job, re-renders
  // all of them.
  bool render = referenceQImage == nullptr || referenceJobs.size() != size_t(refs.count);
  for (int i = 0; !render && i < refs.count; ++i) render = !referenceJobs[size_t(i)].matches(refs[i]);
  if (!render) return false;

  const CanvasImageSize size =
      referenceSizeOf(document->width, document->height, referenceImageSize);
  // The jobs captured now are what the next call compares against.
  referenceJobs.clear();
  referenceJobs.reserve(size_t(refs.count));
  for (int i = 0; i < refs.count; ++i) referenceJobs.push_back(CanvasRenderJob::capture(refs[i]));

  referenceScratch.recreate(size.width, size.height, RGBA, DEPTH8);
  referenceScratch.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  // Document coordinates to reference-image pixels.
  MatrixOld toReference;
  // One factor for both axes keeps the aspect: a 2048-wide document in a 512-wide reference image
  // scales by 0.25.
  const float s = float(size.width) / float(document->width);
  toReference.m[0] = s;
  toReference.m[5] = s;
  // The last reference first, so the first ends on top.
  for (int i = refs.count - 1; i >= 0; --i) {
    DocumentLayer* ref = refs[i];
    // A fully opaque layer is drawn straight onto the result.
    if (ref->opacity >= 1.0f) {
      ref->drawFrameImage(&referenceScratch, -1, &toReference);
      continue;
    }
    // A translucent layer is drawn alone first and faded as a whole, so its overlapping strokes
    // are faded once, not one over another.
    referenceLayerScratch.recreate(size.width, size.height, RGBA, DEPTH8);
    referenceLayerScratch.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
    ref->drawFrameImage(&referenceLayerScratch, -1, &toReference);
    referenceLayerScratch.multiplyAlpha(ref->opacity);
    referenceScratch.drawImage(referenceLayerScratch, 0, 0, 0);
  }
  // Converted into the display profile except during a dropper capture.
  if (!dropperCapture) convertImageToDisplay(referenceScratch, colorProfile);
  if (referenceQImage == nullptr) referenceQImage = new QImage();
  copyToQImage(*referenceQImage, referenceScratch);
  return true;
}

void qtCanvasWindow::zoomToPixelScale(float factor) {
  AppDocument* document = documents != nullptr ? documents->currentDocument() : nullptr;
  if (document == nullptr) return;
  // With pixel preview the shown width is the pixel width instead of the document width.
  const float shown = float(document->pixelPreview ? document->pixelWidth : document->width);
  const float scale = camera.scale();
  // A collapsed view has no scale to correct.
  if (!(scale > 0.0f) || document->width <= 0) return;
  // The factor handed on is factor x shown / (scale x width): at factor 1, width 1000, no pixel
  // preview and scale 0.5 it is 2; with pixel width 250 and scale 1 it is 0.25.
  camera.zoomAroundPoint(false, factor * shown / (scale * float(document->width)),
                         float(width()) / 2.0f, float(height()) / 2.0f);
  updateDisplay(true, nullptr);
}

void qtCanvasWindow::refreshDocumentView() {
  AppDocument* document = documents != nullptr ? documents->currentDocument() : nullptr;
  if (document == nullptr) return;
  const float w = float(document->width), h = float(document->height);
  float* rect = camera.documentRect;
  // A fitted view is refitted even when the rectangle already matches the document, so it follows
  // the current viewport.
  if (rect[0] != 0.0f || rect[1] != 0.0f || rect[2] != w || rect[3] != h || camera.fitted) {
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = w;
    rect[3] = h;
    camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth,
                   camera.viewportHeight);
    camera.fitted = true;
  }
  // The tool manager and the current tool learn of the document only after the camera is settled,
  // so the view matrix they get is the new one.
  toolManager->document = document;
  if (toolManager->currentTool != nullptr)
    toolManager->currentTool->documentChanged(document, camera.viewMatrix);
}

void qtCanvasWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Kept above the canvas's other children and covering the whole widget, so the tool receives its
  // events and paints over the document.
  toolManager->raise();
  toolManager->move(0, 0);
  toolManager->resize(size());
  // The viewport is the widget minus viewportInset on every side: 600 wide with inset 20 gives
  // 560.
  const float inset = float(viewportInset);
  camera.viewportX = inset;
  camera.viewportY = inset;
  camera.viewportWidth = float(width()) - 2.0f * inset;
  camera.viewportHeight = float(height()) - 2.0f * inset;
  if (camera.fitted) {
    camera.fitRect(camera.viewportX, camera.viewportY, camera.viewportWidth,
                   camera.viewportHeight);
    // Set again after the fit, so every later resize refits as well.
    camera.fitted = true;
  }
}

void qtCanvasWindow::subwindowChangedDrawingRect(QRect) {
  // Copied first: renderDisplay clears the member before it reads its argument, so passing the
  // member itself by reference would always find it empty.
  const Declaration declared = declaration;
  renderDisplay(true, nullptr, declared);
}

void qtCanvasWindow::subwindowChangedDrawing() {
  const Declaration declared = declaration;
  renderDisplay(true, nullptr, declared);
}

void qtCanvasWindow::subwindowChangedCurrentLayerOnly(QRect imageRect) {
  AppDocument* document = documents != nullptr ? documents->currentDocument() : nullptr;
  if (document == nullptr) return;
  // Declarations for different documents or layers cannot be united:
  // neither covers the other's change, so the redraw renders from scratch,
  // whatever is declared until then.
  if (declaration.spoiled) return;
  if (declaration.made &&
      (declaration.document != document || declaration.layer != document->currentLayer)) {
    declaration = Declaration();
    declaration.spoiled = true;
    return;
  }
  // The first declaration since the last render names the document and layer all later ones must
  // match.
  if (!declaration.made) {
    declaration.made = true;
    declaration.document = document;
    declaration.layer = document->currentLayer;
  }
  // A null rectangle stands for the whole layer; otherwise rectangles are united into their
  // bounding box, so (0,0,10,10) and (20,20,5,5) give (0,0,25,25).
  if (imageRect.isNull()) {
    declaration.wholeLayer = true;
  } else {
    declaration.imageRect = declaration.imageRect.united(imageRect);
  }
}

void qtCanvasWindow::updateDisplayTimerFired() { updateDisplay(true, nullptr); }

// ---- input ------------------------------------------------------------------

namespace {

// The smallest zoom of one wheel step: a step of delta -1429 or below would
// otherwise give a factor of 0 or less, which the camera ignores.
constexpr float kLeastWheelFactor = 0.05f;

// Exactly Alt with no other modifier: such events are kept from the tool, so an Alt-drag pans and
// an Alt-wheel zooms.
bool altAlone(Qt::KeyboardModifiers modifiers) { return modifiers == Qt::AltModifier; }

}  // namespace

AppDocument* qtCanvasWindow::currentDocument() const {
  return documents != nullptr ? documents->currentDocument() : nullptr;
}

void qtCanvasWindow::mousePressEvent(QMouseEvent* event) {
  // Kept as a copy for later use outside the event handler.
  lastMouseEvent = *event;
  AppDocument* document = currentDocument();
  qtCanvasTool* tool = toolManager->currentTool;
  if (document != nullptr && tool != nullptr && !altAlone(event->modifiers()))
    tool->mousePressEventCustom(event, document, camera.viewMatrix);
  // Recorded whether or not the tool consumed the press, so a pan's first move measures from here.
  lastMousePosition = event->localPos();
}

void qtCanvasWindow::mouseReleaseEvent(QMouseEvent* event) {
  lastMouseEvent = *event;
  AppDocument* document = currentDocument();
  qtCanvasTool* tool = toolManager->currentTool;
  if (document != nullptr && tool != nullptr && !altAlone(event->modifiers()))
    tool->mouseReleaseEventCustom(event, document, camera.viewMatrix);
  lastMousePosition = event->localPos();
}

void qtCanvasWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  lastMouseEvent = *event;
  AppDocument* document = currentDocument();
  qtCanvasTool* tool = toolManager->currentTool;
  // Unlike press, release and move, Alt alone does not keep a double click from the tool.
  if (document != nullptr && tool != nullptr)
    tool->mouseDoubleClickEventCustom(event, document, camera.viewMatrix);
  lastMousePosition = event->localPos();
}

void qtCanvasWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPointF position = event->localPos();
  // A move to the same position, such as a repeated event, changes nothing.
  if (position == lastMousePosition) return;
  lastMouseEvent = *event;
  updateCoordinateLabel(position);

  AppDocument* document = currentDocument();
  qtCanvasTool* tool = toolManager->currentTool;
  const Qt::MouseButtons buttons = event->buttons();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Alt alone, the middle or right button alone, or the left button with exactly Meta always pan;
  // the tool is not asked.
  const bool kept = altAlone(modifiers) || buttons == Qt::MiddleButton ||
                    buttons == Qt::RightButton ||
                    (buttons == Qt::LeftButton && modifiers == Qt::MetaModifier);
  if (document != nullptr && tool != nullptr && !kept &&
      tool->mouseMoveEventCustom(event, document, camera.viewMatrix))
    return;
  // A buttonless move the tool did not take is only the coordinate label update above.
  if (buttons == Qt::NoButton) return;

  // Pan: the document follows the cursor.
  event->accept();
  // The offset since the last recorded position becomes a translation combined with the view
  // matrix: a move from (100,50) to (104,47) shifts the document by (4,-3).
  MatrixOld pan;
  pan.m[12] = float(position.x() - lastMousePosition.x());
  pan.m[13] = float(position.y() - lastMousePosition.y());
  pan.multiply(camera.viewMatrix);
  camera.viewMatrix = pan;
  camera.constrain();
  lastMousePosition = position;
  update();
}

void qtCanvasWindow::wheelEvent(QWheelEvent* event) {
  AppDocument* document = currentDocument();
  qtCanvasTool* tool = toolManager->currentTool;
  if (document != nullptr && tool != nullptr && !altAlone(event->modifiers()) &&
      tool->wheelEventCustom(event, document, camera.viewMatrix))
    return;
  event->accept();
  // Pixel deltas (touchpads) are preferred; otherwise the wheel's angle delta is used.
  const int delta = event->pixelDelta().y() != 0 ? event->pixelDelta().y() : event->angleDelta().y();
  // One notch of 120 gives 1.084 and one of -120 gives 0.916; large negative deltas are held at
  // 0.05.
  const float factor = std::max(1.0f + 0.0007f * float(delta), kLeastWheelFactor);
  const QPointF at = event->position();
  camera.zoomAroundPoint(true, factor, float(at.x()), float(at.y()));
  // The repaint shows the old display image at the new zoom at once; the full re-render waits for
  // the timer.
  displayTimer->start(displayTimerInterval);
  update();
}

void qtCanvasWindow::enterEvent(QEvent* event) {
  AppDocument* document = currentDocument();
  if (document != nullptr && toolManager->currentTool != nullptr)
    toolManager->currentTool->enterEventCustom(event, document);
}

void qtCanvasWindow::leaveEvent(QEvent* event) {
  AppDocument* document = currentDocument();
  if (document != nullptr && toolManager->currentTool != nullptr)
    toolManager->currentTool->leaveEventCustom(event, document);
}

void qtCanvasWindow::updateCoordinateLabel(QPointF position) {
  coordinateLabel->setText(coordinateLabelText(currentDocument(), camera.viewMatrix, position));
  coordinateLabel->adjustSize();
}

// ---- painting ---------------------------------------------------------------

namespace {

// Copies of the display image smaller than this (view pixels) are painted as
// one pattern of the image scaled once, not one by one.
constexpr float kLeastTileDrawn = 8.0f;

// The grid's opacity as a pen alpha: out-of-range values clamped, NaN the
// default.
int gridPenAlpha() {
  // Clamped after the NaN check, so 1.5 gives 255, -1 gives 0 and NaN gives 127.
  float alpha = gridLineAlpha;
  if (std::isnan(alpha)) alpha = 0.5f;
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  return int(alpha * 255.0f);
}

}  // namespace

void qtCanvasWindow::paintEvent(QPaintEvent* event) {
  AppDocument* document = currentDocument();
  // The tool's overlay is refreshed before every paint, but not during a dropper capture.
  if (!dropperCapture && toolManager->currentTool != nullptr)
    toolManager->currentTool->updateOverlay(document, camera.viewMatrix);
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRect clip = event->rect();

  // The workspace, in the display's colours.
  const LxRGBColor background =
      documents != nullptr ? documents->backgroundColor : LxRGBColor(0, 0, 0, 255);
  const uint8_t bytes[3] = {qb::storeByte(background.r), qb::storeByte(background.g),
                            qb::storeByte(background.b)};
  // The background colour goes through a one-pixel image so that it is converted into the display
  // profile like the document's pixels.
  IntImage pixel(1, 1, RGBA, DEPTH8);
  const uint8_t rgba[4] = {bytes[0], bytes[1], bytes[2], 255};
  pixel.setPixel(0, 0, rgba);
  if (!dropperCapture) convertImageToDisplay(pixel, colorProfile);
  painter.fillRect(clip, QColor(pixel.data[0], pixel.data[1], pixel.data[2]));

  // Worked out from the unconverted background bytes; used for the label text, the outline and the
  // grid.
  const QColor contrast = contrastColor(bytes[0], bytes[1], bytes[2]);
  QPalette palette = coordinateLabel->palette();
  // The palette is set only when a colour group differs, so repeated paints leave the label
  // untouched.
  if (palette.brush(QPalette::Active, QPalette::WindowText).color() != contrast ||
      palette.brush(QPalette::Inactive, QPalette::WindowText).color() != contrast ||
      palette.brush(QPalette::Disabled, QPalette::WindowText).color() != contrast) {
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(contrast));
    coordinateLabel->setPalette(palette);
  }

  DisplayedImageRect shown;
  // Without a display image, or when displayedImageRect reports no shown area, only the background
  // is painted; the label is not moved and no outline or grid is drawn.
  if (displayQImage == nullptr ||
      !displayedImageRect(camera, displayQImage->width(), displayQImage->height(), &shown))
    return;
  const QPoint labelAt = coordinateLabelPosition(shown, height(), coordinateLabel->height());
  if (coordinateLabel->pos() != labelAt) coordinateLabel->move(labelAt);

  QColor penColor = contrast;
  penColor.setAlpha(127);
  QPen pen(penColor);
  // The pen takes the outline width truncated to an integer.
  pen.setWidth(int(tileOutlineWidth));
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);

  const QRectF target(shown.left, shown.top, shown.width, shown.height);
  if ((tileMode & 3) != 0) {
    const TileCounts counts = tileCounts(tileMode, shown, width(), height());
    // The area covered by all copies: with two copies to the left and one to the right it is four
    // image widths wide.
    const QRectF covered(shown.left - counts.left * shown.width, shown.top - counts.up * shown.height,
                         (counts.left + counts.right + 1) * shown.width,
                         (counts.up + counts.down + 1) * shown.height);
    // Copies this small would mean many draws of a few pixels each; one pre-scaled tile brush
    // anchored at the image's corner lines the copies up in a single fill.
    if (shown.width < kLeastTileDrawn || shown.height < kLeastTileDrawn) {
      // One scaled copy laid as a pattern from the document's corner.
      const QImage tile = displayQImage->scaled(std::max(1, qRound(shown.width)),
                                                std::max(1, qRound(shown.height)),
                                                Qt::IgnoreAspectRatio, Qt::FastTransformation);
      QBrush pattern(tile);
      pattern.setTransform(QTransform::fromTranslate(shown.left, shown.top));
      painter.fillRect(covered.intersected(QRectF(clip)), pattern);
    } else {
      for (int k = -counts.left; k <= counts.right; ++k)
        for (int j = -counts.up; j <= counts.down; ++j) {
          const QRectF copy(shown.left + k * shown.width, shown.top + j * shown.height,
                            shown.width, shown.height);
          // Only copies meeting the paint rectangle are drawn.
          if (copy.intersects(QRectF(clip))) painter.drawImage(copy, *displayQImage);
        }
    }
  } else if (document != nullptr && target.intersects(QRectF(rect()))) {
    // A negative reference position puts the reference image under the document; any other value
    // puts it on top.
    const bool under = document->referencePosition < 0;
    auto drawReference = [&] {
      if (referenceQImage == nullptr) return;
      // Smooth scaling is turned on for the reference image only, since it is usually smaller than
      // the document, and turned off again for what follows.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.drawImage(target, *referenceQImage);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    };
    if (under) drawReference();
    painter.drawImage(target, *displayQImage);
    if (!under) drawReference();
  }

  // The outline lies one view pixel outside the image and is left out of dropper captures.
  if (!dropperCapture)
    painter.drawRect(QRectF(shown.left - 1.0f, shown.top - 1.0f, shown.width + 1.0f,
                            shown.height + 1.0f));

  if (drawGrids && document != nullptr && !dropperCapture) {
    QColor gridColor = contrast;
    gridColor.setAlpha(gridPenAlpha());
    pen.setColor(gridColor);
    painter.setPen(pen);
    // The lines are axis-aligned at whole view pixels: drawn without
    // antialiasing, each one only across the paint rectangle, so that a small
    // repaint draws a few short lines and gives the pixels a full one gives.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A spacing of zero or less is stored back as 1, so the positions below always advance.
    if (gridLineSpacing <= 0) gridLineSpacing = 1;
    const float right = shown.left + shown.width, bottom = shown.top + shown.height;
    // QRect's right and bottom are inclusive: a clip at x 0 with width 100 has right 99.
    const int clipLeft = clip.left(), clipRight = clip.right();
    const int clipTop = clip.top(), clipBottom = clip.bottom();
    auto vertical = [&](int x) {
      const int from = std::max(int(shown.top), clipTop), to = std::min(int(bottom), clipBottom);
      if (x >= clipLeft && x <= clipRight && from <= to) painter.drawLine(x, from, x, to);
    };
    auto horizontal = [&](int y) {
      const int from = std::max(int(shown.left), clipLeft), to = std::min(int(right), clipRight);
      if (y >= clipTop && y <= clipBottom && from <= to) painter.drawLine(from, y, to, y);
    };
    // Lines are drawn only when gridLinesShown allows them at this zoom for the document's pixel
    // size and spacing.
    if (gridLinesShown(shown.left, right, document->pixelWidth, gridLineSpacing))
      for (int x : gridLinePositions(shown.left, right, document->pixelWidth, gridLineSpacing))
        vertical(x);
    if (gridLinesShown(shown.top, bottom, document->pixelHeight, gridLineSpacing))
      for (int y : gridLinePositions(shown.top, bottom, document->pixelHeight, gridLineSpacing))
        horizontal(y);
    // The centre lines are drawn whenever the grid is on, whatever gridLinesShown decides.
    vertical(gridCentreLine(shown.left, right));
    horizontal(gridCentreLine(shown.top, bottom));
  }
}
