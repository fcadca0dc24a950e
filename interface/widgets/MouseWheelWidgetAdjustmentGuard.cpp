#include "interface/widgets/MouseWheelWidgetAdjustmentGuard.h"

#include <QEvent>
#include <QWidget>

bool MouseWheelWidgetAdjustmentGuard::eventFilter(QObject* watched, QEvent* event) {
  const QWidget* widget = qobject_cast<QWidget*>(watched);
  if (event->type() == QEvent::Wheel && widget && !widget->hasFocus()) {
    // Not accepted: the application offers the event to the parents next.
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
