#pragma once

#include <QRect>
#include <QWidget>

class AppDocument;
class QResizeEvent;
class qtAreaSelectTool;
class qtBezierTool;
class qtCanvasTool;
class qtLayerPointerTool;
class qtLayerTransformTool;
class qtPaintTool;
class qtShapesTool;

// Holds the tools laid over the canvas and switches between them. It covers
// the canvas, lets the mouse through to it and relays the tools' signals to
// the canvas. The tools are its children, created once, hidden but for the
// current one.
//
// A tool class that this build does not hold yet leaves its field null; such
// a tool cannot be chosen.
class qtToolManager : public QWidget {
  Q_OBJECT

 public:
  // The tool that is shown and receives the canvas's input; may be null.
  qtCanvasTool* currentTool = nullptr;
  qtPaintTool* brushTool = nullptr;
  qtAreaSelectTool* areaSelectTool = nullptr;
  qtPaintTool* pencilTool = nullptr;
  qtPaintTool* fillTool = nullptr;
  qtPaintTool* maskedBrushTool = nullptr;
  qtPaintTool* eraseTool = nullptr;
  qtShapesTool* shapesTool = nullptr;
  // With its node, handle and paste menus, whose commands it carries out.
  qtBezierTool* curveTool = nullptr;
  qtLayerTransformTool* transformTool = nullptr;
  // The select tool, current from construction (shown without an
  // activation).
  qtLayerPointerTool* pointerTool = nullptr;
  // The document handed to a tool when it is activated.
  AppDocument* document = nullptr;

  explicit qtToolManager(QWidget* canvas);
  ~qtToolManager() override;

  // Makes tool current: the previous current tool (when another) is hidden
  // and deactivated; the new one is laid over the whole manager, activated
  // with the manager's document and shown. Choosing the current tool again
  // activates it again without deactivating it. Null leaves no tool current.
  void setTool(qtCanvasTool* tool);
  // The tool of a CanvasToolIndex (see qtCanvasWindow), or null for one the
  // manager does not hold.
  qtCanvasTool* toolForIndex(int index) const;

 signals:
  void changedDrawing();
  void changedCurrentLayer();
  void changedDrawingRect(QRect subRect);
  void startingPaintStroke();
  void changedTransform();
  // Sent by a tool just before its changedDrawingRect or changedDrawing when
  // only the current layer changed since the last render (and, with a
  // non-null rectangle, only those pixels of its frame image in force).
  void changedCurrentLayerOnly(QRect imageRect);

 protected:
  // Keeps the current tool the manager's size.
  void resizeEvent(QResizeEvent* event) override;
};
