/*
 * Emits resizedViewport once the base class has handled each resize.
 */
#include "interface/widgets/qtCustomScrollArea.h"

void qtCustomScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  emit resizedViewport();
}
