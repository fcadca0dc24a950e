#include "interface/widgets/qtWidgetDivider.h"

#include <QMouseEvent>

qtWidgetDivider::qtWidgetDivider(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SplitHCursor);
  resize(6, 6);
}

void qtWidgetDivider::setVerticalWidgets(QWidget* above, QWidget* below, int minAboveHeight,
                                         int minBelowHeight) {
  leftWidgets.count = 0;
  rightWidgets.count = 0;
  setCursor(Qt::SplitVCursor);
  aboveWidgets.count = 0;
  aboveWidgets.add(above);
  belowWidgets.count = 0;
  belowWidgets.add(below);
  minAbove = minAboveHeight;
  minBelow = minBelowHeight;
}

namespace {

// A widget's size along the dragging direction.
int extent(const QWidget* w, bool horizontal) { return horizontal ? w->width() : w->height(); }

// Moves a widget by d along the direction and changes its extent by grow.
void shift(QWidget* w, bool horizontal, int d, int grow) {
  if (horizontal) {
    w->setGeometry(w->x() + d, w->y(), w->width() + grow, w->height());
  } else {
    w->setGeometry(w->x(), w->y() + d, w->width(), w->height() + grow);
  }
}

}  // namespace

// The far side (right, below) is limited first, then the near one (left,
// above), so when both minimums cannot hold the near one wins.
void qtWidgetDivider::moveBy(int dx, int dy) {
  const bool horizontal = leftWidgets.count > 0 || rightWidgets.count > 0;
  if (!horizontal && aboveWidgets.count == 0 && belowWidgets.count == 0) {
    repaint();
    return;
  }
  const GrowArray<QWidget*>& nearSide = horizontal ? leftWidgets : aboveWidgets;
  const GrowArray<QWidget*>& farSide = horizontal ? rightWidgets : belowWidgets;
  const int minNear = horizontal ? minLeft : minAbove;
  const int minFar = horizontal ? minRight : minBelow;

  int d = horizontal ? dx : dy;
  for (int i = 0; i < farSide.count; ++i) {
    const int size = extent(farSide.data[i], horizontal);
    if (size - d < minFar) d = size - minFar;
  }
  for (int i = 0; i < nearSide.count; ++i) {
    const int size = extent(nearSide.data[i], horizontal);
    if (size + d < minNear) d = minNear - size;
  }
  for (int i = 0; i < nearSide.count; ++i) shift(nearSide.data[i], horizontal, 0, d);
  for (int i = 0; i < farSide.count; ++i) shift(farSide.data[i], horizontal, d, -d);
  shift(this, horizontal, d, 0);
  repaint();
}

void qtWidgetDivider::mousePressEvent(QMouseEvent* event) {
  pressPosition = event->localPos().toPoint();
}

void qtWidgetDivider::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = event->localPos().toPoint();
  moveBy(at.x() - pressPosition.x(), at.y() - pressPosition.y());
  emit didResizeThings();
}
