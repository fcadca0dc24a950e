/*
 * Builds the number fields and two event filters for them: one replaces a typed two-operand
 * calculation by its result on Return/Enter or focus-out, the other steps the number with the
 * arrow keys or the wheel. Both change the text through reportEdit, which emits textEdited and
 * editingFinished as a user edit would, so listeners apply the new value. createNumericLineEdit
 * installs the math filter first; Qt activates the filter installed last first, so the increment
 * filter sees each event before it.
 */
#include "interface/widgets/NumericLineEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <QWheelEvent>

#include <cmath>
#include <locale>
#include <sstream>

// GCC 12 with the sanitizers on warns inside libstdc++'s regex compiler (a
// known false positive about std::function members of its states).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "interface/widgets/StyleSheets.h"

QLineEdit* createNumericLineEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setStyleSheet(sharedStyleStrings[2]);
  edit->setAlignment(Qt::AlignCenter);
  edit->installEventFilter(new qtLineMathFilter(edit));
  auto* increment = new qtLineEditIncrementFilter(edit);
  increment->step = 1.0;
  edit->installEventFilter(increment);
  return edit;
}

namespace {

// Reading with the classic locale makes '.' the decimal point whatever the global C++ locale is;
// fail() is set when no number can be read.
bool readNumber(const std::string& text, double& value) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> value;
  return !in.fail();
}

bool isReturnKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Callers pass only ShortcutOverride and KeyPress events, which Qt delivers as QKeyEvent, so the
// cast holds.
bool isUpOrDownKey(const QEvent* event) {
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Up || key == Qt::Key_Down;
}

// Sets the text as if the user had typed it and confirmed it.
void reportEdit(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  // setText alone would emit only textChanged; the two extra signals make listeners treat the text
  // as typed and confirmed.
  emit edit->textEdited(text);
  emit edit->editingFinished();
}

}  // namespace

bool qtLineMathFilter::evaluateExpression(std::string& text) {
  if (text.size() > kMaxExpressionLength) return false;
  static const std::regex pattern(
      R"(^\s*([-+]?[0-9]*\.?[0-9]+)\s*([\+\-\*\/])\s*([-+]?[0-9]*\.?[0-9]+)\s*$)",
      std::regex::ECMAScript);
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return false;

  double a = 0.0;
  double b = 0.0;
  if (!readNumber(match[1].str(), a) || !readNumber(match[3].str(), b)) return false;

  double result = 0.0;
  // The expression allows only + - * / in group 2, so the default case is division.
  switch (match[2].str()[0]) {
    case '+': result = a + b; break;
    case '-': result = a - b; break;
    case '*': result = a * b; break;
    default:
      if (b == 0.0) return false;
      result = a / b;
      break;
  }
  // Overflow is refused here: "1e308*10" gives infinity and the text stays as typed.
  if (!std::isfinite(result)) return false;

  std::ostringstream out;
  out.imbue(std::locale::classic());
  // The stream's default precision gives 6 significant digits: "10/3" becomes "3.33333".
  out << result;
  if (out.fail()) return false;
  text = out.str();
  return true;
}

bool qtLineMathFilter::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit) return QObject::eventFilter(watched, event);
  const bool returnKey = isReturnKey(event);
  if (!returnKey && event->type() != QEvent::FocusOut) return QObject::eventFilter(watched, event);

  std::string text = edit->text().toStdString();
  if (!evaluateExpression(text)) return QObject::eventFilter(watched, event);
  reportEdit(edit, QString::fromStdString(text));
  if (!returnKey) return false;  // the line edit still sees its focus-out
  // Returning true keeps this Return press from the line edit, which would otherwise handle it as
  // well.
  event->accept();
  return true;
}

bool qtLineEditIncrementFilter::stepValue(int direction) {
  return stepLineEdit(qobject_cast<QLineEdit*>(parent()), direction);
}

bool qtLineEditIncrementFilter::stepLineEdit(QLineEdit* edit, int direction) {
  if (!edit) return false;
  bool ok = false;
  const double value = edit->text().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return false;

  // Example: text "2.5", step 1.0, direction -1 gives "1.5"; with 'g' and 6 digits 1234567 prints
  // as "1.23457e+06".
  QString text = QString::number(value + step * direction, 'g', 6);
  if (const QValidator* validator = edit->validator()) {
    QString candidate = text;
    int position = 0;
    // The validator checks a copy because validate may change its argument; a stepped value
    // outside the validator's range leaves the text unchanged and the event unhandled.
    if (validator->validate(candidate, position) != QValidator::Acceptable) return false;
  }
  reportEdit(edit, text);
  return true;
}

bool qtLineEditIncrementFilter::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // The coasting after a trackpad flick must not run the value away.
      if (wheel->phase() == Qt::ScrollMomentum) {
        wheel->accept();
        return true;
      }
      const int delta = wheel->angleDelta().y();
      // A field without the focus lets the wheel event through, so a surrounding scroll area can
      // scroll.
      if (!edit || !edit->hasFocus() || delta == 0) break;
      // When the step fails, returning false lets the line edit and its parents see the wheel
      // event.
      if (!stepLineEdit(edit, delta > 0 ? 1 : -1)) return false;
      wheel->accept();
      return true;
    }
    case QEvent::ShortcutOverride:
      // Keeps the arrows from triggering menu shortcuts bound to them.
      if (!isUpOrDownKey(event)) break;
      event->accept();
      return true;
    case QEvent::KeyPress: {
      if (!edit || !isUpOrDownKey(event)) break;
      const int direction = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up ? 1 : -1;
      if (!stepLineEdit(edit, direction)) return false;
      event->accept();
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
