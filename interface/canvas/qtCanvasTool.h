#pragma once

#include <QColor>
#include <QWidget>

#include "std_core/LxRGBColor.h"
#include "std_core/MatrixOld.h"

class AppDocument;
class QEvent;
class QMouseEvent;
class QWheelEvent;

// The common interface of the tools laid over the canvas: transparent
// widgets, one of which (the tool manager's current tool) is visible and
// receives the canvas's input at a time.
//
// The canvas hands each event on with the current document (never null
// there) and a copy of its view matrix (document to canvas coordinates); an
// event operation returns true when the tool consumed the event. The base
// declares no signals or slots: each tool class declares its own.
class qtCanvasTool : public QWidget {
 public:
  // Outlines and handles.
  QColor accentColor{0x4F, 0x9C, 0xCC};
  // Handle fill of the transform tool; curve drawing.
  QColor whiteColor{0xFF, 0xFF, 0xFF};
  // Curve drawing.
  QColor redColor{0xFF, 0x00, 0x00};
  // Pen width of outlines (the pen takes it truncated to an integer).
  float lineWidth = 1.0f;
  // Radius of the transform tool's drawn handles.
  float handleRadius = 5.0f;
  // Radius of the curve tool's drawn nodes.
  float nodeRadius = 5.0f;
  // Radius of the curve tool's drawn tangent handles.
  float tangentHandleRadius = 3.5f;
  // Canvas pixels within which the transform tool grabs a handle.
  float handleHitRadius = 7.0f;

  // Starts hidden, transparent, as a child of parent (normally the tool
  // manager).
  explicit qtCanvasTool(QWidget* parent = nullptr);
  ~qtCanvasTool() override;

  // The document shown, or its view, changed.
  virtual void documentChanged(AppDocument* document, const MatrixOld& viewMatrix);
  virtual void currentLayerChanged(AppDocument* document);
  // False: the canvas zooms.
  virtual bool wheelEventCustom(QWheelEvent* event, AppDocument* document,
                                const MatrixOld& viewMatrix);
  virtual bool mousePressEventCustom(QMouseEvent* event, AppDocument* document,
                                     const MatrixOld& viewMatrix) = 0;
  virtual bool mouseDoubleClickEventCustom(QMouseEvent* event, AppDocument* document,
                                           const MatrixOld& viewMatrix);
  virtual bool mouseReleaseEventCustom(QMouseEvent* event, AppDocument* document,
                                       const MatrixOld& viewMatrix) = 0;
  // False with a button held lets the canvas pan.
  virtual bool mouseMoveEventCustom(QMouseEvent* event, AppDocument* document,
                                    const MatrixOld& viewMatrix) = 0;
  // Called before every paint of the canvas; document may be null.
  virtual void updateOverlay(AppDocument* document, const MatrixOld& viewMatrix) = 0;
  virtual void paintColorChanged(AppDocument* document, const LxRGBColor& color);
  virtual void enterEventCustom(QEvent* event, AppDocument* document);
  virtual void leaveEventCustom(QEvent* event, AppDocument* document);
  // False: the main window falls back to the select tool.
  virtual bool escapePressed();
  virtual bool deletePressed(AppDocument* document);
  // The tool became current, or is chosen again while current.
  virtual void toolActivated(AppDocument* document);
  // Another tool replaced this one.
  virtual void toolDeactivated();
  virtual void increaseBrushRadius();
  virtual void decreaseBrushRadius();
};
