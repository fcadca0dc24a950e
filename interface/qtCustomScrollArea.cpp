/*
 * Emits resizedViewport after the base scroll area handles each resize.
 */
#include "interface/qtCustomScrollArea.h"

void qtCustomScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  emit resizedViewport();
}
