#pragma once

#include <QObject>

#include <string>

class QEvent;
class QLineEdit;
class QWidget;

// The number field of every panel: an empty, centred line edit on the text-box
// style with a qtLineMathFilter and a qtLineEditIncrementFilter (step 1.0)
// installed in that order, both children of the line edit.
QLineEdit* createNumericLineEdit(QWidget* parent);

// Replaces a typed two-operand calculation ("12*4") by its result when the line
// edit loses focus or Return/Enter is pressed. Create it as a child of the line
// edit it watches.
class qtLineMathFilter : public QObject {
  Q_OBJECT

 public:
  explicit qtLineMathFilter(QObject* parent) : QObject(parent) {}

  // Longer texts are refused unread: they are no calculation, and the regular
  // expression engine recurses once per character.
  static constexpr size_t kMaxExpressionLength = 256;

  // When `text` is a number, an operator (+ - * /) and a number, with optional
  // blanks, replaces it by the result formatted with 6 significant digits and
  // returns true; otherwise (also for division by zero and results that are
  // not finite) leaves it alone and returns false.
  static bool evaluateExpression(std::string& text);

  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Steps the number of a line edit with the Up and Down keys and the wheel (the
// latter only while the line edit has the focus). Create it as a child of the
// line edit it watches.
class qtLineEditIncrementFilter : public QObject {
  Q_OBJECT

 public:
  explicit qtLineEditIncrementFilter(QObject* parent) : QObject(parent) {}

  // The amount added per step.
  double step = 1.0;

  // Adds step x direction (+1 or -1) to the number of the parent line edit.
  // Returns false, changing nothing, when the text is no finite number or the
  // line edit's validator does not accept the new text.
  bool stepValue(int direction);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool stepLineEdit(QLineEdit* edit, int direction);
};
