/*
 * Tests the field that createNumericLineEdit builds. It is a styled, centred QLineEdit with two
 * child filters. The math filter replaces a short arithmetic text with its result when Return is
 * pressed or the field loses focus. The increment filter steps the number by its step on Up and
 * Down, and on wheel turns in a focused field, while honouring any validator. The fixture adds a
 * second line edit so that focus can be taken away, and most tests call the increment filter's
 * eventFilter directly.
 */
#include <QApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "interface/widgets/NumericLineEdit.h"

namespace {

class NumberFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setGeometry(40, 40, 300, 100);
    edit = createNumericLineEdit(&window);
    other = new QLineEdit(&window);
    other->move(0, 50);
    // The increment filter is found as a child of the edit. Tests use it to call eventFilter and
    // stepValue directly.
    increment = edit->findChild<qtLineEditIncrementFilter*>();
    ASSERT_NE(increment, nullptr);
  }

  // Shows the window and gives the keyboard focus to `focused`.
  void focus(QWidget* focused) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focused->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }));
  }

  QWidget window;
  QLineEdit* edit = nullptr;
  QLineEdit* other = nullptr;
  qtLineEditIncrementFilter* increment = nullptr;
};

// Builds a purely vertical wheel event at (5, 5) with the given delta and scroll phase.
QWheelEvent wheel(int angleY, Qt::ScrollPhase phase) {
  return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, angleY), Qt::NoButton,
                     Qt::NoModifier, phase, false);
}

}  // namespace

TEST_F(NumberFieldTest, MadeWithStyleAlignmentAndBothFilters) {
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_EQ(edit->styleSheet(), "background-color:#3c3c3c;border-radius:3px");
  EXPECT_EQ(edit->alignment(), Qt::AlignCenter);
  EXPECT_EQ(edit->findChildren<qtLineMathFilter*>().size(), 1);
  EXPECT_EQ(edit->findChildren<qtLineEditIncrementFilter*>().size(), 1);
  // The default step is 1.0, which every arrow and wheel case below relies on.
  EXPECT_EQ(increment->step, 1.0);
}

// Return on a typed calculation: replaced and reported as an edit, with the
// Return consumed; anything else is left to the line edit.
TEST_F(NumberFieldTest, ReturnEvaluatesTheCalculation) {
  // The results show six significant digits and switch to exponent form at 1e+07. Texts left
  // unchanged include division by zero, a trailing decimal point, exponent notation, a lone
  // number, an overflow to infinity, letters, the empty text and "**".
  const struct {
    const char* typed;
    const char* after;  // nullptr: unchanged
  } cases[] = {
      {"3 * 4", "12"},        {"-2 - -3", "1"},       {".5*2", "1"},
      {"2/3", "0.666667"},    {"10/3", "3.33333"},    {"1000000*10", "1e+07"},
      {"0.1+0.2", "0.3"},     {" +1.5 +\t2 ", "3.5"}, {"7/0", nullptr},
      {"5. + 1", nullptr},    {"1e3+1", nullptr},     {"12", nullptr},
      {"1e300*1e300", nullptr}, {"abc", nullptr},     {"", nullptr},
      {"2 ** 3", nullptr},
  };
  for (const auto& c : cases) {
    edit->setText(c.typed);
    QSignalSpy edited(edit, &QLineEdit::textEdited);
    QSignalSpy finished(edit, &QLineEdit::editingFinished);
    QSignalSpy returned(edit, &QLineEdit::returnPressed);
    QTest::keyClick(edit, Qt::Key_Return);

    const QString expected = c.after ? QString(c.after) : QString(c.typed);
    EXPECT_EQ(edit->text(), expected) << c.typed;
    // A replacement emits textEdited once with the new text. A text left alone emits nothing.
    EXPECT_EQ(edited.size(), c.after ? 1 : 0) << c.typed;
    if (c.after && !edited.isEmpty()) {
      EXPECT_EQ(edited.at(0).at(0).toString(), expected);
    }
    // The line edit reports its own Return when the filter let it through.
    EXPECT_EQ(finished.size(), 1) << c.typed;
    // returnPressed comes only from a Return the filter did not consume.
    EXPECT_EQ(returned.size(), c.after ? 0 : 1) << c.typed;
  }
}

// Expressions longer than kMaxExpressionLength are refused and left untouched, including a
// 100000-digit operand on either side of the operator.
TEST(MathFilter, EvaluatesOnlyShortTexts) {
  const size_t limit = qtLineMathFilter::kMaxExpressionLength;
  // "1", blanks, "+1": a calculation of exactly the given length.
  auto padded = [](size_t length) { return "1" + std::string(length - 3, ' ') + "+1"; };
  std::string atLimit = padded(limit);
  EXPECT_TRUE(qtLineMathFilter::evaluateExpression(atLimit));
  EXPECT_EQ(atLimit, "2");
  for (const std::string& text :
       {padded(limit + 1), std::string(100000, '1') + "+1", "1+" + std::string(100000, '2')}) {
    std::string copy = text;
    EXPECT_FALSE(qtLineMathFilter::evaluateExpression(copy)) << text.size();
    EXPECT_EQ(copy, text);
  }
}

TEST_F(NumberFieldTest, PastedLongTextThenReturnLeavesIt) {
  edit->setText(QString(100000, '1') + "+1");
  const QString before = edit->text();
  QSignalSpy returned(edit, &QLineEdit::returnPressed);
  // The keypad Enter goes the same way as Return: the over-long text stays, and the key reaches
  // the line edit.
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(edit->text(), before);
  EXPECT_EQ(returned.size(), 1);
}

TEST_F(NumberFieldTest, LeavingTheFieldEvaluatesAndTheLineEditStillSeesTheFocusOut) {
  // The edit must really hold focus, because only a real focus-out triggers the calculation.
  focus(edit);
  edit->setText("10 + 5");
  QSignalSpy edited(edit, &QLineEdit::textEdited);
  QSignalSpy finished(edit, &QLineEdit::editingFinished);
  other->setFocus();
  ASSERT_FALSE(edit->hasFocus());
  EXPECT_EQ(edit->text(), "15");
  ASSERT_EQ(edited.size(), 1);
  EXPECT_EQ(edited.at(0).at(0).toString(), "15");
  // One from the calculation, one from the line edit's own focus-out.
  EXPECT_EQ(finished.size(), 2);
}

// Each step emits both textEdited and editingFinished. Surrounding blanks are tolerated, as " 7 "
// shows. Results use the same format as calculations, so 999999 + 1 becomes 1e+06. Text that is
// not a number, empty or infinite is not stepped, and the filter returns false so the key goes on
// to the line edit.
TEST_F(NumberFieldTest, ArrowKeysStepTheNumber) {
  const struct {
    const char* text;
    Qt::Key key;
    const char* after;  // nullptr: unchanged, and the key goes on
  } cases[] = {
      {"2.5", Qt::Key_Up, "3.5"},     {"2.5", Qt::Key_Down, "1.5"},
      {"-0.5", Qt::Key_Up, "0.5"},    {"999999", Qt::Key_Up, "1e+06"},
      {" 7 ", Qt::Key_Down, "6"},     {"abc", Qt::Key_Up, nullptr},
      {"", Qt::Key_Down, nullptr},    {"inf", Qt::Key_Up, nullptr},
      {"2.5", Qt::Key_Left, nullptr},
  };
  for (const auto& c : cases) {
    edit->setText(c.text);
    QSignalSpy edited(edit, &QLineEdit::textEdited);
    QSignalSpy finished(edit, &QLineEdit::editingFinished);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    EXPECT_EQ(increment->eventFilter(edit, &press), c.after != nullptr) << c.text;
    EXPECT_EQ(edit->text(), c.after ? QString(c.after) : QString(c.text)) << c.text;
    EXPECT_EQ(edited.size(), c.after ? 1 : 0) << c.text;
    EXPECT_EQ(finished.size(), c.after ? 1 : 0) << c.text;
  }

  // Installed on the line edit: a real key press steps too.
  edit->setText("2.5");
  // Sent through the event system, the press passes the installed filter just as the direct call
  // did.
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(edit->text(), "3.5");
}

// Up and Down overrides are accepted, so no shortcut takes those keys from the field. Left and A
// are neither consumed nor accepted.
TEST_F(NumberFieldTest, ArrowShortcutOverridesAreConsumed) {
  for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_A}) {
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
    // Key events start out accepted, so clearing the flag first lets isAccepted show what the
    // filter did.
    override.ignore();
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
    EXPECT_EQ(increment->eventFilter(edit, &override), arrow) << key;
    EXPECT_EQ(override.isAccepted(), arrow) << key;
  }
}

// With a range of 0 to 3, a step out of range returns false, keeps the text and emits no
// textEdited.
TEST_F(NumberFieldTest, ValidatorBlocksStepsOutOfRange) {
  edit->setValidator(new QIntValidator(0, 3, edit));
  const struct {
    const char* text;
    int direction;
    const char* after;
  } cases[] = {
      {"3", 1, "3"}, {"3", -1, "2"}, {"0", -1, "0"}, {"0", 1, "1"},
  };
  for (const auto& c : cases) {
    edit->setText(c.text);
    QSignalSpy edited(edit, &QLineEdit::textEdited);
    const bool changed = QString(c.after) != c.text;
    EXPECT_EQ(increment->stepValue(c.direction), changed) << c.text << c.direction;
    EXPECT_EQ(edit->text(), c.after) << c.text << c.direction;
    EXPECT_EQ(edited.size(), changed ? 1 : 0);
  }
}

// Any nonzero vertical delta moves one step, so -15 steps down just as -120 would. A zero delta
// passes. Momentum events are consumed without stepping, whether the field is focused or not. An
// ordinary turn on an unfocused field passes untouched.
TEST_F(NumberFieldTest, WheelStepsOnlyAFocusedField) {
  const struct {
    const char* name;
    bool focused;
    int angleY;
    Qt::ScrollPhase phase;
    const char* after;
    bool consumed;
  } cases[] = {
      {"up", true, 120, Qt::NoScrollPhase, "3.5", true},
      {"down", true, -15, Qt::ScrollUpdate, "1.5", true},
      {"no vertical turn", true, 0, Qt::NoScrollPhase, "2.5", false},
      {"momentum", true, 120, Qt::ScrollMomentum, "2.5", true},
      {"unfocused", false, 120, Qt::NoScrollPhase, "2.5", false},
      {"unfocused momentum", false, -120, Qt::ScrollMomentum, "2.5", true},
  };
  for (const auto& c : cases) {
    focus(c.focused ? edit : other);
    edit->setText("2.5");
    QWheelEvent event = wheel(c.angleY, c.phase);
    // Wheel events also start out accepted, so the flag is cleared to see whether the filter
    // accepts it.
    event.ignore();
    EXPECT_EQ(increment->eventFilter(edit, &event), c.consumed) << c.name;
    EXPECT_EQ(event.isAccepted(), c.consumed) << c.name;
    EXPECT_EQ(edit->text(), c.after) << c.name;
  }

  // Installed on the line edit: a wheel event sent to it steps.
  focus(edit);
  edit->setText("2.5");
  QWheelEvent event = wheel(120, Qt::NoScrollPhase);
  // Sent through the event system, the event reaches the installed filter, which steps the focused
  // field.
  QApplication::sendEvent(edit, &event);
  EXPECT_EQ(edit->text(), "3.5");
}
