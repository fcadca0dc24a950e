#pragma once

#include <QObject>

class QEvent;

// Keeps a combo box or slider without the keyboard focus from taking wheel
// events: the event is refused and passed on to the widget's parents, so a
// scroll area around the widget scrolls instead. Create it as a child of the
// widget it watches.
class MouseWheelWidgetAdjustmentGuard : public QObject {
  Q_OBJECT

 public:
  explicit MouseWheelWidgetAdjustmentGuard(QObject* parent) : QObject(parent) {}

  bool eventFilter(QObject* watched, QEvent* event) override;
};
