/*
 * Supplies the defaults of the canvas tool interface: each tool starts hidden over a transparent
 * background, and every hook a tool need not override either does nothing or returns false, so the
 * canvas keeps its own behaviour for that event (zooming on the wheel, the main window's fallback
 * on Escape) until a tool takes it over.
 */
#include "interface/canvas/qtCanvasTool.h"

#include "interface/canvas/CanvasToolLook.h"

qtCanvasTool::qtCanvasTool(QWidget* parent) : QWidget(parent) {
  setStyleSheet(kTransparentBackgroundStyle);
  // Stays hidden until the tool manager makes it the current tool.
  hide();
}

qtCanvasTool::~qtCanvasTool() = default;

void qtCanvasTool::documentChanged(AppDocument*, const MatrixOld&) {}

void qtCanvasTool::currentLayerChanged(AppDocument*) {}

bool qtCanvasTool::wheelEventCustom(QWheelEvent*, AppDocument*, const MatrixOld&) {
  return false;
}

bool qtCanvasTool::mouseDoubleClickEventCustom(QMouseEvent*, AppDocument*, const MatrixOld&) {
  return false;
}

void qtCanvasTool::paintColorChanged(AppDocument*, const LxRGBColor&) {}

void qtCanvasTool::enterEventCustom(QEvent*, AppDocument*) {}

void qtCanvasTool::leaveEventCustom(QEvent*, AppDocument*) {}

// Not consumed: the caller goes on with its own handling.
bool qtCanvasTool::escapePressed() { return false; }

bool qtCanvasTool::deletePressed(AppDocument*) { return false; }

void qtCanvasTool::toolActivated(AppDocument*) {}

void qtCanvasTool::toolDeactivated() {}

void qtCanvasTool::increaseBrushRadius() {}

void qtCanvasTool::decreaseBrushRadius() {}
