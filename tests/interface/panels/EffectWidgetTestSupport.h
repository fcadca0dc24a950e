#pragma once
// Hand-made parameters for the effect widget tests, each counting the runs of
// its change callback, and a recorder of the value a parameter holds when a
// row announces an edit.

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "std_core/LxParameter.h"

namespace qbtest {

// A parameter whose onChange adds one to `changes`.
struct CountedParameter {
  LxParameter parameter;
  std::shared_ptr<int> changes = std::make_shared<int>(0);

  explicit CountedParameter(const std::string& key) : parameter(key, key) {
    std::shared_ptr<int> counter = changes;
    parameter.onChange = [counter] { ++*counter; };
  }
  int changeCount() const { return *changes; }
};

inline void makeDouble(LxParameter& p, double value, double min, double max, bool limits = true) {
  p.value = DoubleValData{value, limits, limits, min, max};
  p.myType = LxParameter::TYPE_DOUBLE;
}

inline void makeInt(LxParameter& p, int value, int min, int max) {
  p.value = IntValData{value, true, true, min, max};
  p.myType = LxParameter::TYPE_INT;
}

inline void makeBool(LxParameter& p, bool value) {
  p.value = value;
  p.myType = LxParameter::TYPE_BOOL;
}

inline void makePoint(LxParameter& p, float x, float y, int displayHint) {
  p.value = Point2DValData{x, y};
  p.myType = LxParameter::TYPE_POINT_2D;
  p.displayHint = displayHint;
}

inline void makeString(LxParameter& p, const std::string& text) {
  p.value = text;
  p.myType = LxParameter::TYPE_STRING;
}

// Calls `read` (which reads the parameter) whenever `sender` emits `signal`,
// keeping what it read, in order.
template <typename Sender, typename Signal, typename Value>
std::shared_ptr<std::vector<Value>> recordOn(Sender* sender, Signal signal,
                                             std::function<Value()> read) {
  auto values = std::make_shared<std::vector<Value>>();
  QObject::connect(sender, signal, [values, read]() { values->push_back(read()); });
  return values;
}

}  // namespace qbtest
