// The main window's panel layout, the connections of the panels' signals
// and the slots behind them.
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "document/AppDocument.h"
#include "document/undo/UndoCommandBackgroundColor.h"
#include "document/undo/UndoCommandDocumentPixelizeLevel.h"
#include "interface/app/PanelLayout.h"
#include "interface/app/PixelScaleControls.h"
#include "interface/app/qtMainAppWindow.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtToolManager.h"
#include "interface/panels/qtAnimationTimeline.h"
#include "interface/panels/qtLayerEffectsWindow.h"
#include "interface/panels/qtLayersWindow.h"
#include "interface/panels/qtToolsWindow.h"
#include "interface/widgets/qtColorChooser.h"
#include "interface/widgets/qtColorDropper.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "interface/widgets/qtWidgetDivider.h"

namespace {

// The canvas tool a tool button of the tools panel chooses, shapes aside
// (which passes its shape mode); -1 for the other controls.
int canvasToolForControl(int id) {
  // Maps each tools-panel control ID to the canvas tool it selects. The table is scanned in order
  // and the first match wins. The shapes control is deliberately absent: toolsWindowControlChanged
  // handles it separately so it can pass the shape mode.
  static const struct {
    int control;
    int tool;
  } kTools[] = {
      {TOOLS_CONTROL_SELECT, CANVAS_TOOL_SELECT},
      {TOOLS_CONTROL_ERASE, CANVAS_TOOL_ERASE},
      {TOOLS_CONTROL_FILL, CANVAS_TOOL_FILL},
      {TOOLS_CONTROL_BRUSH, CANVAS_TOOL_BRUSH},
      {TOOLS_CONTROL_PENCIL, CANVAS_TOOL_PENCIL},
      {TOOLS_CONTROL_MASKED_BRUSH, CANVAS_TOOL_MASKED_BRUSH},
      {TOOLS_CONTROL_TRANSFORM, CANVAS_TOOL_TRANSFORM},
      {TOOLS_CONTROL_CURVE, CANVAS_TOOL_CURVE},
      {TOOLS_CONTROL_AREA_SELECT, CANVAS_TOOL_AREA_SELECT},
  };
  // A linear scan over the nine entries. For example, TOOLS_CONTROL_FILL returns CANVAS_TOOL_FILL,
  // while TOOLS_CONTROL_PIXEL_SCALE matches nothing and falls through to the end.
  for (const auto& entry : kTools) {
    if (entry.control == id) return entry.tool;
  }
  // The default branch of toolsWindowControlChanged checks for tool >= 0, so this -1 leaves the
  // canvas tool unchanged.
  return -1;
}

}  // namespace

// Runs on every resize and after a palette change. It reads the panels' present sizes, asks
// computePanelLayout for the rectangles, and applies them.
void qtMainAppWindow::layoutPanels() {
  // Before the first show the container still has its unshown size (a
  // project opened at start lays out while the window is hidden); the
  // dividers would squeeze the panels to their minima there, and the panels
  // keep their sizes. The show's resize lays everything out.
  if (!isVisible()) return;
  // The input is read back from the widgets themselves. That way the user's dragged layers and
  // timeline heights and the chooser column width carry over into the new layout instead of being
  // reset.
  PanelLayoutInput in;
  in.container = panelContainer->size();
  in.toolsBarHeight = toolsBarHeight;
  in.columnWidth = colorChooser->width();
  in.chooserMargin = colorChooser->margin;
  in.chooserGap = colorChooser->gap;
  in.swatchSize = colorChooser->swatchSize;
  // The palette count is one of the layout's inputs, which is why colorChooserPaletteChanged
  // reruns this layout.
  in.paletteCount = colorChooser->palette.count;
  in.layersHeight = layersWindow->height();
  in.layersDividerHeight = layersDivider->height();
  in.panelDividerWidth = panelDivider->width();
  in.timelineHeight = timeline->height();
  in.timelineDividerHeight = timelineDivider->height();
  in.showTimeline = preferences.getBool("ShowTimeline", true, false);
  const PanelLayoutResult out = computePanelLayout(in);

  // The popup close button and the background widget both span the whole container rather than a
  // computed rectangle.
  const QRect whole(QPoint(0, 0), in.container);
  colorPopupCloseButton->setGeometry(whole);
  backgroundWidget->setGeometry(whole);
  toolsWindow->setGeometry(out.tools);
  colorChooser->setGeometry(out.chooser);
  layersWindow->setGeometry(out.layers);
  layersDivider->setGeometry(out.layersDivider);
  tabWidget->setGeometry(out.tabWidget);
  panelDivider->setGeometry(out.panelDivider);
  canvas->setGeometry(out.canvas);
  // Geometry is set only while the timeline is shown. A hidden timeline therefore keeps its old
  // height, and that height is read back into timelineHeight when it is shown again.
  timeline->setVisible(out.timelineShown);
  timelineDivider->setVisible(out.timelineShown);
  if (out.timelineShown) {
    timeline->setGeometry(out.timeline);
    timelineDivider->setGeometry(out.timelineDivider);
  }
  panelDivider->moveBy(0, 0);
  layersDivider->moveBy(0, 0);
  timelineDivider->moveBy(0, 0);

  // Must come after canvas->setGeometry above, because the welcome buttons are placed from the
  // canvas rectangle just assigned.
  QPoint newPosition;
  QPoint openPosition;
  welcomeButtonPositions(canvas->geometry(), welcomeNewButton->size(), welcomeOpenButton->size(),
                         newPosition, openPosition);
  welcomeNewButton->move(newPosition);
  welcomeOpenButton->move(openPosition);

  // The dropper spans the whole container and is raised last, so it sits above every panel placed
  // before it.
  colorDropper->setGeometry(whole);
  colorDropper->raise();
}

// Each lambda connection uses this as its context object. Qt drops such connections when the
// window is destroyed, so no slot runs on a dead window.
void qtMainAppWindow::connectPanels() {
  QObject::connect(playbackTimer, &QTimer::timeout, this, [this]() { playbackTimerFired(); });
  QObject::connect(colorPopupCloseButton, &QPushButton::clicked, this,
                   [this]() { colorPopupCloseClicked(); });
  QObject::connect(welcomeNewButton, &qtImageButton::buttonClicked, this,
                   [this]() { newProject(); });
  QObject::connect(welcomeOpenButton, &qtImageButton::buttonClicked, this,
                   [this]() { openFile(); });
  // (The panel divider's didResizeThings is connected with the dividers.)
  QObject::connect(canvas, &qtCanvasWindow::changedCurrentLayer, this,
                   [this]() { canvasChangedCurrentLayer(); });
  QObject::connect(canvas, &qtCanvasWindow::startingPaintStroke, this,
                   [this]() { canvasStartingPaintStroke(); });
  QObject::connect(canvas, &qtCanvasWindow::changedTransform, this,
                   [this]() { updateTimeline(); });
  QObject::connect(colorChooser, &qtColorChooser::requestDropperInput, this,
                   [this]() { startColorDropper(); });
  QObject::connect(colorChooser, &qtColorChooser::paletteChanged, this,
                   [this]() { colorChooserPaletteChanged(); });
  QObject::connect(toolsWindow, &qtToolsWindow::changedDrawing, this,
                   [this]() { panelChangedDrawing(); });
  QObject::connect(toolsWindow, &qtToolsWindow::controlChanged, this,
                   [this](qtToolsWindowControlID id) { toolsWindowControlChanged(id); });
  QObject::connect(toolsWindow, &qtToolsWindow::controlAboutToStartChanging, this,
                   [this](qtToolsWindowControlID id) { toolsWindowControlAboutToStartChanging(id); });
  QObject::connect(toolsWindow, &qtToolsWindow::requestColorPicker, this,
                   [this](QWidget* caller, LxRGBColor start) { showColorPickerPopup(caller, start); });
  // Unlike the others, these two use string-based SIGNAL/SLOT connections, which Qt checks only at
  // run time. They link the chooser straight to the tools window's slots without passing through
  // this window.
  QObject::connect(colorChooser, SIGNAL(colorChanged()), toolsWindow, SLOT(paintColorChosen()));
  QObject::connect(colorChooser, SIGNAL(disconnecting()), toolsWindow,
                   SLOT(colorChooserDisconnecting()));
  // The docked chooser edits the paint colour: it starts on it, silently.
  colorChooser->setColor(toolsWindow->paintColor, false);
  QObject::connect(toolsWindow, &qtToolsWindow::pixelScaleControlAboutToChange, this,
                   [this]() { pixelScaleControlAboutToChange(); });
  // The tools, layers and layer-effects panels all send changedDrawing to the same slot, so each
  // of them gets one timeline repaint and one deferred canvas redraw.
  QObject::connect(layersWindow, &qtLayersWindow::changedDrawing, this,
                   [this]() { panelChangedDrawing(); });
  QObject::connect(layersWindow, &qtLayersWindow::currentLayerPreviewDrawRequest, this,
                   [this]() { layersWindowPreviewDrawRequest(); });
  QObject::connect(layersWindow, &qtLayersWindow::layerChanged, this,
                   [this]() { layersWindowLayerChanged(); });
  QObject::connect(layerEffectsWindow, &qtLayerEffectsWindow::changedDrawing, this,
                   [this]() { panelChangedDrawing(); });
  QObject::connect(layerEffectsWindow, &qtLayerEffectsWindow::changedAnimation, this,
                   [this]() { updateTimeline(); });
  QObject::connect(layerEffectsWindow, &qtLayerEffectsWindow::requestColorPicker, this,
                   [this](QWidget* caller, LxRGBColor start) { showColorPickerPopup(caller, start); });
  QObject::connect(timeline, &qtAnimationTimeline::changedFrame, this,
                   [this]() { timelineChangedFrame(); });
  QObject::connect(timeline, &qtAnimationTimeline::playPauseClicked, this,
                   [this]() { timelinePlayPauseClicked(); });
}

// Coalesces redraws. The first call sets the flag and queues a zero-delay single-shot. Later calls
// before the event loop runs return here, so three requests in one event produce one
// updateDisplay.
void qtMainAppWindow::requestRedraw() {
  if (redrawPending) return;
  redrawPending = true;
  QTimer::singleShot(0, this, [this]() { flushRedraw(); });
}

// The flag check lets layersWindowPreviewDrawRequest cancel a queued flush by clearing
// redrawPending. redrawsRun counts only the redraws that actually run.
void qtMainAppWindow::flushRedraw() {
  if (!redrawPending) return;
  redrawPending = false;
  ++redrawsRun;
  canvas->updateDisplay(true, nullptr);
}

void qtMainAppWindow::canvasChangedCurrentLayer() { refreshPanels(); }

void qtMainAppWindow::canvasStartingPaintStroke() {}

void qtMainAppWindow::updateTimeline() { timeline->update(); }

// Copies the chooser's palette into the current document, if there is one, then relayouts because
// the palette count affects the chooser's space.
void qtMainAppWindow::colorChooserPaletteChanged() {
  if (AppDocument* document = documents->currentDocument())
    document->palette = colorChooser->palette;
  layoutPanels();
  requestRedraw();
}

// The timeline repaints at once, while the canvas redraw is deferred and merged with any others
// requested in the same event.
void qtMainAppWindow::panelChangedDrawing() {
  timeline->update();
  requestRedraw();
}

// Dispatches on the control that changed. Controls with no case of their own go to
// canvasToolForControl.
void qtMainAppWindow::toolsWindowControlChanged(int id) {
  AppDocument* document = documents->currentDocument();
  switch (id) {
    // Moving the pixel-scale slider forces pixel preview on. It derives the pixelized width and
    // height from the slider value, pixelScaleExponent and the document size, then resyncs the
    // preview button, slider and fields.
    case TOOLS_CONTROL_PIXEL_SCALE:
      if (document == nullptr) return;
      document->pixelPreview = true;
      {
        const PixelizedSize size = pixelizedSizeForSlider(
            toolsWindow->pixelScaleSlider->value, pixelScaleExponent, document->width,
            document->height);
        document->pixelWidth = size.width;
        document->pixelHeight = size.height;
      }
      updateToolsWindowResolution();
      requestRedraw();
      return;
    case TOOLS_CONTROL_PIXEL_PREVIEW_ON:
    case TOOLS_CONTROL_PIXEL_PREVIEW_OFF:
      // The redraw is requested even without a document. Only the document's preview flag depends
      // on one.
      if (document != nullptr) document->pixelPreview = id == TOOLS_CONTROL_PIXEL_PREVIEW_ON;
      requestRedraw();
      return;
    case TOOLS_CONTROL_SHAPES:
      // Shapes is the one tool given a second argument, the shapes button's ID. Tools from the
      // table pass -1.
      canvas->setToolByIndex(CANVAS_TOOL_SHAPES, toolsWindow->shapesButton->buttonId);
      return;
    case TOOLS_CONTROL_PAINT_COLOR:
      distributePaintColor(toolsWindow->paintColor);
      return;
    case TOOLS_CONTROL_BACKGROUND_COLOR:
      // The background colour lives on the shared document list rather than on a single document.
      // update() then repaints this window.
      documents->backgroundColor = toolsWindow->backgroundColor;
      update();
      return;
    case TOOLS_CONTROL_PIXELIZED_WIDTH:
    case TOOLS_CONTROL_PIXELIZED_HEIGHT:
      // Parses the edited field, recomputes both sides, then rewrites the slider and fields so
      // they agree with the new size.
      applyPixelizedSideField(id == TOOLS_CONTROL_PIXELIZED_WIDTH);
      updateToolsWindowResolution();
      requestRedraw();
      return;
    case TOOLS_CONTROL_GRID:
      canvas->drawGrids = toolsWindow->gridButton->down != 0;
      canvas->update();
      return;
    default: {
      // Any ID outside the table, or one with no case here, changes nothing.
      const int tool = canvasToolForControl(id);
      if (tool >= 0) canvas->setToolByIndex(tool, -1);
      return;
    }
  }
}

// Takes the text of whichever field was edited and passes it as UTF-8 to pixelizedSizeForSide,
// which derives both pixelized sides from that one side and the document size. Without a document
// nothing is stored.
void qtMainAppWindow::applyPixelizedSideField(bool widthField) {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  const QString text = (widthField ? toolsWindow->pixelWidthField : toolsWindow->pixelHeightField)
                           ->text();
  const PixelizedSize size = pixelizedSizeForSide(text.toUtf8().toStdString(), widthField,
                                                  document->width, document->height);
  document->pixelWidth = size.width;
  document->pixelHeight = size.height;
}

void qtMainAppWindow::toolsWindowControlAboutToStartChanging(int id) {
  // Only the background colour gets an undo step here. It goes into the current document's
  // history, so with no document neither the step nor the colour sync happens.
  if (id != TOOLS_CONTROL_BACKGROUND_COLOR) return;
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) return;
  // The command is built before the shared colour is overwritten below, so it receives the colour
  // from before this change. Its callback pushes a restored colour back into the tools window and
  // repaints both windows.
  auto* step = new UndoCommandBackgroundColor(
      documents->backgroundColor, documents, [this](const LxRGBColor& color) {
        toolsWindow->backgroundColor = color;
        toolsWindow->update();
        update();
      });
  documents->backgroundColor = toolsWindow->backgroundColor;
  document->history.addCommand(step);
}

void qtMainAppWindow::pixelScaleControlAboutToChange() {
  // The pixelize-level step is added before the slider moves, so undo returns to the level from
  // before the drag.
  if (AppDocument* document = documents->currentDocument())
    document->history.addCommand(new UndoCommandDocumentPixelizeLevel(document));
}

// Requests a solo redraw of the current layer. Without a document or a current layer it falls back
// to the ordinary deferred redraw.
void qtMainAppWindow::layersWindowPreviewDrawRequest() {
  if (canvas == nullptr) return;
  AppDocument* document = documents->currentDocument();
  DocumentLayer* solo = document != nullptr ? document->currentLayerInTree() : nullptr;
  if (solo == nullptr) {
    requestRedraw();
    return;
  }
  // A solo redraw shows something else than a plain one: it runs now, and a
  // plain one still pending would cover it.
  redrawPending = false;
  ++redrawsRun;
  canvas->updateDisplay(true, solo);
}

void qtMainAppWindow::layersWindowLayerChanged() {
  // The effects panel is always refreshed. The current canvas tool is told about the new layer
  // only when both a document and a tool exist.
  layerEffectsWindow->refresh();
  AppDocument* document = documents->currentDocument();
  qtCanvasTool* tool = canvas->toolManager->currentTool;
  if (document != nullptr && tool != nullptr) tool->currentLayerChanged(document);
}

void qtMainAppWindow::timelineChangedFrame() {
  refreshPanels();
  timeline->update();
  requestRedraw();
}

void qtMainAppWindow::timelinePlayPauseClicked() { showPreviewWindow(); }

// Each tick advances one frame. With no document the timer stops itself rather than keep firing.
void qtMainAppWindow::playbackTimerFired() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) {
    playbackTimer->stop();
    return;
  }
  document->stepCurrentFrame(1);
  refreshPanels();
  requestRedraw();
}

void qtMainAppWindow::refreshPanels() {
  AppDocument* document = documents->currentDocument();
  // Without a current document the panels keep whatever they show now.
  if (document == nullptr) return;
  pointPanelsAt(document);
}

// Pushes the document's pixelized size back into the tools window. With no document every
// resolution field is set to zero.
void qtMainAppWindow::updateToolsWindowResolution() {
  AppDocument* document = documents->currentDocument();
  if (document == nullptr) {
    toolsWindow->setResolutionFields(0, 0, 0, 0);
    return;
  }
  // Marks the button that matches the current mode, pixel or HD preview.
  qtImageButton* shown =
      document->pixelPreview ? toolsWindow->pixelPreviewButton : toolsWindow->hdPreviewButton;
  shown->markDown();
  // The slider position is derived back from the pixelized width, the reverse of the derivation in
  // the pixel-scale case of toolsWindowControlChanged.
  toolsWindow->pixelScaleSlider->setValue(
      sliderValueForPixelizedWidth(document->pixelWidth, document->width, pixelScaleExponent));
  toolsWindow->setResolutionFields(document->pixelWidth, document->pixelHeight, document->width,
                                   document->height);
}

// The stored preference, -1 by default, applies only when no document is open. Otherwise the
// document's own reference position decides. A negative position checks Below and zero or more
// checks Above, so exactly one is checked. Either action may be null, and is then skipped.
void qtMainAppWindow::updateReferenceImagesMenu() {
  int position = preferences.getInt("DrawReferenceImagesPosition", -1, false);
  if (AppDocument* document = documents->currentDocument())
    position = document->referencePosition;
  if (referenceImagesBelowAction != nullptr) referenceImagesBelowAction->setChecked(position < 0);
  if (referenceImagesAboveAction != nullptr) referenceImagesAboveAction->setChecked(position >= 0);
}
