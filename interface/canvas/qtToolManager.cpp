/*
 * Creates each tool once as a hidden child and relays its signals to the manager's own, so the
 * canvas connects only to the manager. The pointer tool is shown and current from the start.
 * setTool hides and deactivates the outgoing tool, then places, activates and shows the incoming
 * one. resizeEvent keeps only the current tool at the manager's size. toolForIndex maps five tool
 * indices, and the constructor assigns only those five tools.
 */
#include "interface/canvas/qtToolManager.h"

#include <QMenu>
#include <QResizeEvent>

#include "interface/canvas/CanvasToolLook.h"
#include "interface/canvas/qtAreaSelectTool.h"
#include "interface/canvas/qtBezierTool.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtCanvasWindow.h"
#include "interface/canvas/qtLayerPointerTool.h"
#include "interface/canvas/qtLayerTransformTool.h"
#include "interface/canvas/qtShapesTool.h"

qtToolManager::qtToolManager(QWidget* canvas) : QWidget(canvas) {
  // Stops mouse delivery to the manager and its children, so presses reach the canvas underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);

  shapesTool = new qtShapesTool(this);
  shapesTool->setStyleSheet(kTransparentBackgroundStyle);
  shapesTool->hide();
  connect(shapesTool, &qtShapesTool::changedDrawing, this, &qtToolManager::changedDrawing);
  // Lets the canvas re-render only the current layer after a shape draw.
  connect(shapesTool, &qtShapesTool::changedCurrentLayerOnly, this,
          &qtToolManager::changedCurrentLayerOnly);

  // Its pens, ants timer and the selection's change callback come with it.
  areaSelectTool = new qtAreaSelectTool(this);
  areaSelectTool->setStyleSheet(kTransparentBackgroundStyle);
  areaSelectTool->hide();
  connect(areaSelectTool, &qtAreaSelectTool::changedDrawing, this, &qtToolManager::changedDrawing);
  // The area select tool's changedLayers reaches the canvas as changedCurrentLayer.
  connect(areaSelectTool, &qtAreaSelectTool::changedLayers, this,
          &qtToolManager::changedCurrentLayer);

  // The curve tool builds its three menus (children of the tool, in the
  // shared menu style); their commands go to its menuTriggered.
  curveTool = new qtBezierTool(this);
  // Each of the three menus is connected on its own, so a command from any of them reaches
  // menuTriggered.
  for (QMenu* menu : {curveTool->nodeMenu, curveTool->handleMenu, curveTool->pasteMenu})
    connect(menu, &QMenu::triggered, curveTool, &qtBezierTool::menuTriggered);
  curveTool->hide();
  connect(curveTool, &qtBezierTool::changedDrawing, this, &qtToolManager::changedDrawing);
  connect(curveTool, &qtBezierTool::changedLayers, this, &qtToolManager::changedCurrentLayer);

  // Its outline pen (accent colour, the truncated line width, cosmetic) and
  // solid white handle brush come with it.
  transformTool = new qtLayerTransformTool(this);
  transformTool->hide();
  connect(transformTool, &qtLayerTransformTool::changedDrawing, this,
          &qtToolManager::changedDrawing);
  connect(transformTool, &qtLayerTransformTool::changedCurrentLayer, this,
          &qtToolManager::changedCurrentLayer);
  connect(transformTool, &qtLayerTransformTool::changedTransform, this,
          &qtToolManager::changedTransform);
  connect(transformTool, &qtLayerTransformTool::changedCurrentLayerOnly, this,
          &qtToolManager::changedCurrentLayerOnly);

  // Shown here without toolActivated, and with no size until the manager's first resize.
  pointerTool = new qtLayerPointerTool(this);
  connect(pointerTool, &qtLayerPointerTool::changedDrawing, this, &qtToolManager::changedDrawing);
  connect(pointerTool, &qtLayerPointerTool::changedCurrentLayer, this,
          &qtToolManager::changedCurrentLayer);
  pointerTool->show();
  currentTool = pointerTool;
  setStyleSheet(kTransparentBackgroundStyle);
}

qtToolManager::~qtToolManager() = default;

qtCanvasTool* qtToolManager::toolForIndex(int index) const {
  switch (index) {
    case CANVAS_TOOL_SELECT: return pointerTool;
    case CANVAS_TOOL_TRANSFORM: return transformTool;
    case CANVAS_TOOL_SHAPES: return shapesTool;
    case CANVAS_TOOL_CURVE: return curveTool;
    case CANVAS_TOOL_AREA_SELECT: return areaSelectTool;
    default: return nullptr;
  }
}

void qtToolManager::setTool(qtCanvasTool* tool) {
  // Choosing the current tool again skips deactivation, so it is only activated again.
  if (currentTool != nullptr && currentTool != tool) {
    currentTool->hide();
    currentTool->toolDeactivated();
  }
  currentTool = tool;
  if (tool != nullptr) {
    tool->move(0, 0);
    // Tools are laid over the whole manager, since it covers the canvas.
    tool->resize(size());
    // Activated before it is shown, with the manager's document at that moment.
    tool->toolActivated(document);
    tool->show();
  }
  update();
}

void qtToolManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Hidden tools are not resized; setTool sizes each one when it becomes current.
  if (currentTool != nullptr) currentTool->resize(event->size());
}
