#pragma once

#include <QObject>

#include <functional>
#include <utility>

class QEvent;

// An event filter that runs a function given by its owner; the function's
// result says whether the event was consumed. Create it as a child of the
// object it watches.
class qtLambdaEventFilter : public QObject {
  Q_OBJECT

 public:
  using FilterFunction = std::function<bool(QObject* watched, QEvent* event)>;

  explicit qtLambdaEventFilter(QObject* parent, FilterFunction function = {})
      : QObject(parent), filterFunction(std::move(function)) {}

  // May be empty: then no event is consumed.
  FilterFunction filterFunction;

  bool eventFilter(QObject* watched, QEvent* event) override;
};
