#include "interface/canvas/qtToolManager.h"

#include <QResizeEvent>

#include "interface/canvas/CanvasToolLook.h"
#include "interface/canvas/qtCanvasTool.h"
#include "interface/canvas/qtLayerPointerTool.h"

qtToolManager::qtToolManager(QWidget* canvas) : QWidget(canvas) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  pointerTool = new qtLayerPointerTool(this);
  connect(pointerTool, &qtLayerPointerTool::changedDrawing, this, &qtToolManager::changedDrawing);
  connect(pointerTool, &qtLayerPointerTool::changedCurrentLayer, this,
          &qtToolManager::changedCurrentLayer);
  pointerTool->show();
  currentTool = pointerTool;
  setStyleSheet(kTransparentBackgroundStyle);
}

qtToolManager::~qtToolManager() = default;

void qtToolManager::setTool(qtCanvasTool* tool) {
  if (currentTool != nullptr && currentTool != tool) {
    currentTool->hide();
    currentTool->toolDeactivated();
  }
  currentTool = tool;
  if (tool != nullptr) {
    tool->move(0, 0);
    tool->resize(size());
    tool->toolActivated(document);
    tool->show();
  }
  update();
}

qtCanvasTool* qtToolManager::toolForIndex(int index) const {
  // Index 0 is the select tool.
  return index == 0 ? pointerTool : nullptr;
}

void qtToolManager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (currentTool != nullptr) currentTool->resize(event->size());
}
