#pragma once

#include <QImage>
#include <QMouseEvent>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "interface/canvas/CanvasRenderJob.h"
#include "interface/canvas/ViewCamera.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"

class AppDocument;
class DocumentLayer;
class DocumentList;
class QLabel;
class QResizeEvent;
class QTimer;
class qtToolManager;

// The widget in the middle of the main window on which the current document
// is shown and edited. It renders the current frame (with the onion skin)
// into a display image at the document's displayed resolution and the
// visible reference layers into an image of their own, shows both through
// its view camera and hands its input to the current tool.
class qtCanvasWindow : public QWidget {
  Q_OBJECT

 public:
  // The open documents; shared, not owned.
  DocumentList* documents;
  // The viewport is the widget shrunk by this on every side.
  int32_t viewportInset = 10;
  // Pixels on the longer side of the reference image.
  int32_t referenceImageSize = 2048;
  // Pen width of the tile-boundary lines.
  float tileOutlineWidth = 1.0f;
  // Milliseconds between the last zoom step and the re-render.
  int32_t displayTimerInterval = 500;
  // Render target of updateDisplay (owned).
  IntImage* displayImage = nullptr;
  // The display image in the display's colours, as painted (owned).
  QImage* displayQImage = nullptr;
  // The reference layers as painted (owned); null while none is visible.
  QImage* referenceQImage = nullptr;
  ViewCamera camera;
  // Where the last press, release, double click or pan step happened.
  QPointF lastMousePosition;
  qtToolManager* toolManager = nullptr;
  // Single-shot; re-renders after the last zoom step.
  QTimer* displayTimer = nullptr;
  // Pixel coordinates under the cursor.
  QLabel* coordinateLabel = nullptr;
  QMouseEvent lastMouseEvent;
  bool showOnionSkin = false;
  // Tints the onion frames: green before, red after.
  bool recolorOnionSkin = false;
  // Onion frames before and after the current one (0, 1 or 2).
  int32_t onionBeforeFrames = 1;
  int32_t onionAfterFrames = 1;
  bool drawGrids = true;
  // Set while the main window grabs the window for the colour dropper: the
  // images stay in working colours and the overlays are left out.
  bool dropperCapture = false;
  // Working to display colours (sRGB until the main window chooses).
  ColorProfileManager colorProfile{3};
  // What the reference image was last rendered from.
  std::vector<CanvasRenderJob> referenceJobs;

  qtCanvasWindow(QWidget* parent, DocumentList* documents);
  ~qtCanvasWindow() override;

  // Renders the current frame of the current document again (with the onion
  // frames when on, converted to the display's colours) and the reference
  // image when a reference layer changed; repaints when asked. A solo layer
  // is rendered alone, visible and at blend mode Standard, whatever its
  // settings (which it gets back afterwards). Stops the display timer.
  void updateDisplay(bool repaint, DocumentLayer* soloLayer);
  // Frees the three images; referenceJobs stays.
  void releaseDisplayCaches();
  // Zooms about the widget centre so that one displayed pixel (a pixelized
  // pixel while the pixel preview is on) spans factor view pixels, without
  // the camera's limits, and renders.
  void zoomToPixelScale(float factor);
  // After undo and redo: refits when the document's size changed or the view
  // is fitted, and hands the document and view to the tools.
  void refreshDocumentView();

 signals:
  void changedCurrentLayer();
  void startingPaintStroke();
  void changedTransform();

 protected:
  // Lays the tool manager over the whole canvas, sets the camera's viewport
  // and refits while the view is fitted.
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void subwindowChangedDrawingRect(QRect subRect);
  void subwindowChangedDrawing();
  void updateDisplayTimerFired();

 private:
  // The current frame under its onion frames into displayImage.
  void renderWithOnionSkin(AppDocument* document, DocumentLayer* layer);
  // Brings referenceQImage in line with the visible reference layers.
  void updateReferenceImage(AppDocument* document);

  // Scratch images, reallocated only when their size changes.
  IntImage onionScratch;
  IntImage referenceScratch;
  IntImage referenceLayerScratch;
};
