/*
 * Hands each filtered event to filterFunction; with none set, events pass on.
 */
#include "interface/widgets/qtLambdaEventFilter.h"

bool qtLambdaEventFilter::eventFilter(QObject* watched, QEvent* event) {
  return filterFunction ? filterFunction(watched, event) : false;
}
