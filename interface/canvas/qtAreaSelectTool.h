#pragma once

#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QRegion>
#include <QTimer>

#include <cstdint>
#include <vector>

#include "interface/canvas/AreaSelection.h"
#include "interface/canvas/MaskOutline.h"
#include "std_core/IntImage.h"
#include "interface/canvas/qtCanvasTool.h"

class QPainter;
class UndoCommand;

enum AreaSelectState { AREA_DRAWING = 0, AREA_MOVING = 1, AREA_IDLE = 2 };

// The area-select tool: keeps a selection of document pixels, lets the user
// drag rectangles that replace it, add to it (Shift) or take from it
// (Alt+Shift), and shows its outline as marching ants. Rectangles snap to the
// display grid: document pixels, or pixelized pixels under the pixel preview.
// The selection belongs to the tool: it is never saved and records no undo
// step; deactivation clears it.
class qtAreaSelectTool : public qtCanvasTool {
  Q_OBJECT

 public:
  AreaSelection areaSelection;
  // The selection with every vertex snapped to the display grid, as last
  // painted.
  PolygonList snappedPolygons;
  // Snapped document point where the current rectangle began.
  PolygonPoint dragStart;
  // The selection at a press that starts an add or subtract rectangle;
  // empty in replace mode.
  PolygonList baseSelection;
  // Upper and lower strokes of the outline.
  QPen lightPen;
  QPen darkPen;
  QTimer antsTimer;
  bool antsVisible = true;
  // Exactly Shift, or exactly Alt+Shift, was held at the last tick.
  bool addBadge = false;
  bool subtractBadge = false;
  PolygonPoint liftOrigin;
  MatrixOld viewMatrix;
  // Widget position of the last press or move.
  double lastMousePos[2] = {0.0, 0.0};
  // Display-grid pixels per document pixel.
  double snapFactor = 1.0;
  float sampleOffset = 0.4999f;
  int32_t gestureState = AREA_IDLE;
  // The selection at the press that lifted pixels.
  PolygonList selectionAtPress;
  // The image undo step recorded for filling the current selection; not
  // owned, only compared. Every selection change clears it.
  UndoCommand* fillStep = nullptr;

  explicit qtAreaSelectTool(QWidget* parent = nullptr);
  ~qtAreaSelectTool() override;

  bool mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                             const MatrixOld& view) override;
  bool mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                               const MatrixOld& view) override;
  // Selects the contiguous region of the colour under the cursor.
  bool mouseDoubleClickEventCustom(QMouseEvent* event, AppDocument* document,
                                   const MatrixOld& view) override;
  bool mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                            const MatrixOld& view) override;
  void updateOverlay(AppDocument* document, const MatrixOld& view) override;
  void toolActivated(AppDocument* document) override;
  void toolDeactivated() override;

  // One step of the marching ants: the badges follow the modifiers held, the
  // outline comes back once no button is held, and the dashes move on by one
  // pixel. The timer passes the keyboard and mouse state of the moment.
  void antsTick(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

  // The mode of a selection made with these modifiers held: exactly Shift
  // adds, exactly Alt+Shift subtracts, anything else replaces.
  static int modeFromModifiers(Qt::KeyboardModifiers modifiers);

  // Selections made from the pixels of the display grid (the pixelized
  // pixels under the pixel preview, else the document's). Each result
  // replaces the selection, is added to it or is taken from it by mode.
  //
  // The pixels of the colour found at document pixel (x, y) of the rendered
  // document: its 4-connected region (contiguous) or every pixel of it,
  // looked for in the rendered document or (layerOnly) in the current layer
  // alone. Nothing happens outside the grid or on a transparent pixel.
  void selectSameColor(AppDocument* document, int32_t x, int32_t y, bool layerOnly, int32_t mode,
                       bool contiguous);
  // Every pixel of the current layer that is not transparent; the mode
  // comes from the keyboard modifiers held.
  void selectFilledLayerPixels(AppDocument* document);
  // Every grid cell whose sample point is not selected.
  void invertSelection(AppDocument* document);
  // The union of the unit squares of the listed grid positions (duplicates
  // allowed), every coordinate multiplied by scale, applied by mode.
  void selectPixelList(const std::vector<std::pair<int32_t, int32_t>>& pixels, int32_t mode,
                       float scale);
  // The same for the set pixels of a grid-sized 8-bit one-channel mask.
  void selectMask(const IntImage& mask, int32_t mode, float scale);

  // The badge beside cursor (widget coordinates), then the outline.
  void paintOverlay(QPainter& painter, QPoint cursor);

  // v snapped to the display grid: n / s with s = float(snapFactor) and n
  // the integer nearest v * s, halves away from zero.
  float snap(float v) const;

  // The view matrix inverted (false when it is singular).
  static bool invertView(const MatrixOld& view, MatrixOld& inverse);

 signals:
  void changedDrawing();
  void changedLayers();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // baseSelection in Clipper's integers, converted once per add or subtract
  // press; false when it could not be converted.
  ClipperLib::Paths basePaths;
  bool basePathsValid = false;

  // The snapped outline taken into widget coordinates, one path per polygon,
  // rebuilt when the selection, the view or the grid changes.
  std::vector<QPainterPath> outlinePaths;
  QRegion outlineRegion;
  bool outlineCached = false;
  uint64_t outlineRevision = 0;
  MatrixOld outlineView;
  double outlineSnap = 0.0;
  // The outline region last asked to be repainted: what may be on screen.
  QRegion shownOutlineRegion;
  // The rectangle of the current drag in widget coordinates (empty: none).
  QRectF dragRectInWidget;
  // The cursor position the badge was last asked to be drawn at.
  QPoint badgePos;
  bool badgeShown = false;

  // Work buffers of the selections made from pixels, kept between calls
  // (their first touch costs more than the work) and freed on deactivation.
  IntImage gridImage;
  IntImage pixelMask;
  std::vector<int32_t> fillStack;
  MaskOutlineBuffers outlineBuffers;
  PolygonList tracedPolygons;

  // The display grid's size; false without a usable one.
  bool gridSize(AppDocument* document, int& width, int& height) const;
  // gridImage := the current layer alone on a transparent grid.
  void drawCurrentLayerToGrid(AppDocument* document, int width);
  void releaseBuffers();

  void ensureOutline();
  // Repaints the outline where it was and where it is now.
  void requestOutlineRepaint();
  void requestBadgeRepaint(QPoint cursor);
  PolygonPoint toWidget(float x, float y) const;
  bool documentPoint(const MatrixOld& view, double x, double y, PolygonPoint& out) const;
  bool applyDrag(QMouseEvent* event, const MatrixOld& view);
};
