#pragma once

#include <QPoint>
#include <QWidget>

#include "std_core/GrowArray.h"

class QMouseEvent;

// The thin draggable bar between panels. Dragging it grows the widgets on one
// side and shrinks those on the other, never below the side's minimum. It
// drags horizontally when it has left or right widgets, else vertically. The
// widgets belong to their Qt parents; the divider only points at them.
class qtWidgetDivider : public QWidget {
  Q_OBJECT

 public:
  explicit qtWidgetDivider(QWidget* parent);

  int thickness = 6;
  GrowArray<QWidget*> leftWidgets;
  GrowArray<QWidget*> rightWidgets;
  GrowArray<QWidget*> aboveWidgets;
  GrowArray<QWidget*> belowWidgets;
  int minLeft = 0;
  int minRight = 0;
  int minAbove = 0;
  int minBelow = 0;
  QPoint pressPosition;

  // Vertical dragging between one widget above and one below.
  void setVerticalWidgets(QWidget* above, QWidget* below, int minAbove, int minBelow);

  // Moves the bar by dx (horizontal) or dy (vertical) as far as the minimums
  // allow and resizes the neighbours. moveBy(0, 0) widens (or heightens) a
  // widget below its minimum to it.
  void moveBy(int dx, int dy);

 signals:
  void didResizeThings();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};
