#pragma once

#include <QImage>
#include <QMouseEvent>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "document/render/RenderCache.h"
#include "interface/canvas/CanvasRenderJob.h"
#include "interface/canvas/ViewCamera.h"
#include "std_core/ColorProfileManager.h"
#include "std_core/IntImage.h"

class AppDocument;
class DocumentLayer;
class DocumentList;
class QLabel;
class QPaintEvent;
class QResizeEvent;
class QWheelEvent;
class QTimer;
class qtCanvasTool;
class qtToolManager;

// The tool numbering through which the tools panel and the Tools menu
// choose a tool (setToolByIndex).
enum CanvasToolIndex {
  CANVAS_TOOL_SELECT = 0,
  CANVAS_TOOL_BRUSH = 1,
  CANVAS_TOOL_MASKED_BRUSH = 2,
  CANVAS_TOOL_ERASE = 3,
  CANVAS_TOOL_TRANSFORM = 4,
  CANVAS_TOOL_PENCIL = 5,
  CANVAS_TOOL_FILL = 6,
  CANVAS_TOOL_SHAPES = 7,
  CANVAS_TOOL_CURVE = 8,
  CANVAS_TOOL_AREA_SELECT = 9,
};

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
  // Serves the redraws that a tool declared to change the current layer
  // only; every other render goes without it.
  RenderCache renderCache;
  // Declarations a redraw has used so far.
  uint64_t consumedDeclarations = 0;
  // Renders run by updateDisplay and the display timer so far.
  uint64_t rendersRun = 0;
  // The widget rectangle the last updateDisplay asked to repaint (empty when
  // it asked for nothing, the whole widget after a full update).
  QRect lastUpdateRect;
  // The CanvasToolIndex chosen last through setToolByIndex, and the shape
  // mode given with it (0 rectangle, 1 circle; -1 for the other tools).
  int32_t toolIndex = CANVAS_TOOL_SELECT;
  int32_t toolShapeMode = -1;

  qtCanvasWindow(QWidget* parent, DocumentList* documents);
  ~qtCanvasWindow() override;

  // Renders the current frame of the current document again from scratch
  // (with the onion frames when on, converted to the display's colours) and
  // the reference image when a reference layer changed; repaints when asked.
  // A solo layer is rendered alone, visible and at blend mode Standard,
  // whatever its settings (which it gets back afterwards). Stops the display
  // timer and drops any declared change that no redraw used.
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
  // Chooses the tool of a CanvasToolIndex (0..9; other values choose none)
  // and sets the cursor: the arrow for select, transform, shapes, curve and
  // area select and whenever no document is open, else the blank cursor of
  // the paint tools, which draw their own. Choosing the brush, the masked
  // brush or the erase tool first lets the current brush-like tool hand on
  // its radius (qtToolManager::syncBrushRadius).
  void setToolByIndex(int index, int shapeMode);

 signals:
  void changedCurrentLayer();
  void startingPaintStroke();
  void changedTransform();

 protected:
  // Input goes to the current tool with the current document and a copy of
  // the view matrix, except what is kept for navigation: presses, releases,
  // moves and wheel steps with Alt alone held never reach the tool; moves
  // with the middle or the right button alone, or the left button with Meta
  // alone, neither. A move the tool does not take pans while a button is
  // held; a wheel step it does not take zooms about the cursor (rendered
  // once, when the display timer fires after the last step).
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // The workspace background, the display image (tiled while tiling is on)
  // with the reference image under or over it, the outline and the pixel
  // grid; only what meets the event's rectangle is drawn.
  void paintEvent(QPaintEvent* event) override;
  // Lays the tool manager over the whole canvas, sets the camera's viewport
  // and refits while the view is fitted.
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  // The tools' redraws: they use a declaration made just before them.
  void subwindowChangedDrawingRect(QRect subRect);
  void subwindowChangedDrawing();
  void updateDisplayTimerFired();
  // A tool vouches that since the last render only the current layer (or
  // what lies below it) changed, and with a non-null rectangle only those
  // pixels of its frame image in force. Declarations unite until a redraw.
  void subwindowChangedCurrentLayerOnly(QRect imageRect);

 private:
  AppDocument* currentDocument() const;
  // Sets the read-out for the cursor at `position`.
  void updateCoordinateLabel(QPointF position);

  // A change declared by a tool, for the document and layer current then.
  struct Declaration {
    bool made = false;
    bool spoiled = false;  // declarations that cannot be united came in
    AppDocument* document = nullptr;
    DocumentLayer* layer = nullptr;
    bool wholeLayer = false;  // a null rectangle was declared
    QRect imageRect;          // the union of the rectangles declared
  };
  // The settings of the last conversion into displayQImage.
  struct ConversionSettings {
    bool made = false;
    int profileId = 0;
    bool valid = false;
    uint64_t serial = 0;
    bool capture = false;
    bool operator==(const ConversionSettings& o) const {
      return made == o.made && profileId == o.profileId && valid == o.valid &&
             serial == o.serial && capture == o.capture;
    }
  };

  // updateDisplay, through the render cache when the declaration holds for
  // the current document and layer.
  void renderDisplay(bool repaint, DocumentLayer* soloLayer, const Declaration& declared);
  ConversionSettings currentConversionSettings() const;
  // The current frame under its onion frames into displayImage.
  void renderWithOnionSkin(AppDocument* document, DocumentLayer* layer);
  // Brings referenceQImage in line with the visible reference layers; true
  // when it changed (rendered again or dropped).
  bool updateReferenceImage(AppDocument* document);

  Declaration declaration;
  ConversionSettings converted;

  // Scratch images, reallocated only when their size changes.
  IntImage onionScratch;
  IntImage referenceScratch;
  IntImage referenceLayerScratch;
  IntImage conversionBlock;
};
