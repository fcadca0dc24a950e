#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "interface/panels/qtEffectWidget.h"
#include "interface/widgets/qtImageButton.h"
#include "interface/widgets/qtSlider.h"
#include "tests/interface/panels/EffectWidgetTestSupport.h"

using qbtest::CountedParameter;

namespace {

// Types `text` into the row's only field and presses Return.
void typeInto(qtEffectWidgetInput& row, const QString& text) {
  QLineEdit* field = row.fields.data[0];
  field->selectAll();
  field->del();
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

// A left press at `at`, delivered to `widget` directly; whether it was accepted.
bool pressAt(QWidget* widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  return press.isAccepted();
}

}  // namespace

// A bound double field with limits 0 and 1: acceptable text is written once,
// text past a limit is clamped and shown, other text puts the value back.
TEST(EffectWidgetInput, BoundDoubleChecksTypedText) {
  CountedParameter counted("amount");
  LxParameter& p = counted.parameter;
  qbtest::makeDouble(p, 0.5, 0.0, 1.0);
  QWidget panel;
  qtEffectWidgetInput row(&panel, &p);
  QLineEdit* field = row.fields.data[0];
  EXPECT_EQ(row.label->text(), "amount");
  EXPECT_EQ(field->text(), "0.5");
  auto seen = qbtest::recordOn<qtEffectWidgetInput>(
      &row, &qtEffectWidgetInput::aboutToChange, std::function<double()>([&p] { return p.getDoubleVal(); }));
  QSignalSpy changed(&row, &qtEffectWidgetInput::inputChanged);

  const struct {
    const char* typed;
    double stored;
    const char* shown;
    bool emits;
  } cases[] = {
      {"1.5", 1.0, "1", true},     // clamped to the maximum and shown
      {"abc", 1.0, "1", false},    // no number: the value again, silently
      {"1", 1.0, "1", false},      // the present value: nothing
      {"0.25", 0.25, "0.25", true},
      {"-3", 0.0, "0", true},
      {"inf", 0.0, "0", false},    // not finite: refused like text
      {"nan", 0.0, "0", false},
      {"-inf", 0.0, "0", false},
      {"0", 0.0, "0", false},      // clamped earlier to 0: now equal
  };
  double before = p.getDoubleVal();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const int changes = counted.changeCount();
    const int emitted = changed.count();
    seen->clear();
    typeInto(row, c.typed);
    EXPECT_EQ(p.getDoubleVal(), c.stored);
    EXPECT_EQ(field->text(), c.shown);
    EXPECT_EQ(changed.count() - emitted, c.emits ? 1 : 0);
    EXPECT_EQ(counted.changeCount() - changes, c.emits ? 1 : 0);
    if (c.emits) {
      // Announced while the old value was still in place.
      ASSERT_EQ(seen->size(), 1u);
      EXPECT_EQ((*seen)[0], before);
      EXPECT_EQ(changed.last().at(0).toInt(), 0);
    } else {
      EXPECT_TRUE(seen->empty());
    }
    before = p.getDoubleVal();
  }
}

// The fields read numbers with '.' whatever the user's locale.
TEST(EffectWidgetInput, DecimalPointUnderACommaLocale) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  CountedParameter counted("amount");
  qbtest::makeDouble(counted.parameter, 0.5, 0.0, 1.0);
  QWidget panel;
  qtEffectWidgetInput row(&panel, &counted.parameter);
  typeInto(row, "0.25");
  EXPECT_EQ(counted.parameter.getDoubleVal(), 0.25);
  typeInto(row, "0,75");  // no number here: the value comes back
  EXPECT_EQ(counted.parameter.getDoubleVal(), 0.25);
  EXPECT_EQ(row.fields.data[0]->text(), "0.25");
  QLocale::setDefault(saved);
}

// A bound integer field with limits 1 and 10: other numbers are truncated,
// saturated and clamped, then written and shown.
TEST(EffectWidgetInput, BoundIntTruncatesAndClamps) {
  const struct {
    const char* typed;
    int stored;
    const char* shown;
    int changes;
  } cases[] = {
      {"2.7", 2, "2", 1}, {"0", 1, "1", 1},   {"1e12", 10, "10", 1}, {"-1e12", 1, "1", 1},
      {"7", 7, "7", 1},   {"5", 5, "5", 0},   {"x", 5, "5", 0},      {"inf", 5, "5", 0},
      {"5.0", 5, "5", 1},  // not an integer text: written even though equal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CountedParameter counted("count");
    qbtest::makeInt(counted.parameter, 5, 1, 10);
    QWidget panel;
    qtEffectWidgetInput row(&panel, &counted.parameter);
    QSignalSpy about(&row, &qtEffectWidgetInput::aboutToChange);
    typeInto(row, c.typed);
    EXPECT_EQ(counted.parameter.getIntVal(), c.stored);
    EXPECT_EQ(row.fields.data[0]->text(), c.shown);
    EXPECT_EQ(counted.changeCount(), c.changes);
    EXPECT_EQ(about.count(), c.changes);
  }
}

TEST(EffectWidgetInput, StringIsShownOnlyAndUnboundRowsNeverSignal) {
  CountedParameter counted("name");
  qbtest::makeString(counted.parameter, "Lorem");
  QWidget panel;
  qtEffectWidgetInput bound(&panel, &counted.parameter);
  QSignalSpy boundChanged(&bound, &qtEffectWidgetInput::inputChanged);
  EXPECT_EQ(bound.fields.data[0]->text(), "Lorem");
  typeInto(bound, "12");
  EXPECT_EQ(counted.parameter.getStringVal(), "Lorem");
  EXPECT_EQ(boundChanged.count(), 0);

  qtEffectWidgetInput unbound(&panel, "Size", 2);
  ASSERT_EQ(unbound.fields.count, 2);
  EXPECT_EQ(unbound.parameter, nullptr);
  EXPECT_TRUE(unbound.fields.data[0]->text().isEmpty());
  QSignalSpy changed(&unbound, &qtEffectWidgetInput::inputChanged);
  QSignalSpy about(&unbound, &qtEffectWidgetInput::aboutToChange);
  QSignalSpy fieldDone(unbound.fields.data[1], &QLineEdit::editingFinished);
  QTest::keyClicks(unbound.fields.data[1], "3");
  QTest::keyClick(unbound.fields.data[1], Qt::Key_Return);
  EXPECT_EQ(fieldDone.count(), 1);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(about.count(), 0);
}

// One field in a row 300 wide with a caption 50 wide: the fields' room is
// capped at 130, so the field is 124 wide and ends at the row's right edge.
TEST(EffectWidgetInput, LayoutCapsTheFields) {
  QWidget panel;
  qtEffectWidgetInput row(&panel, "Caption", 1);
  row.label->setFixedWidth(50);
  row.layoutForWidth(300);
  row.layoutForWidth(300);
  const int rowHeight = std::max(26, row.label->height());
  EXPECT_EQ(row.size(), QSize(300, rowHeight));
  EXPECT_EQ(row.fields.data[0]->geometry(), QRect(176, (rowHeight - 26) / 2, 124, 26));
}

// Row heights after a settled layout, caption ones included.
TEST(EffectWidgets, RowHeightsAndCaptions) {
  QWidget panel;
  qtEffectWidgetCheckmark check(&panel, "Check", false);
  qtEffectWidgetLabel heading(&panel, "Heading");
  qtEffectWidgetSlider slider(&panel, "Slide");
  qtEffectWidgetAngle dial(&panel, "Direction", false);
  qtEffectWidgetTextEdit text(&panel, "Lorem ipsum");
  qtEffectWidgetDropdown drop(&panel, "Choice");
  for (QLabel* caption : {check.label, heading.label, slider.label, dial.label, drop.label})
    EXPECT_EQ(caption->styleSheet(), "background:transparent;");
  // The first layout counts a caption never sized with Qt's default 30 pixels.
  dial.layoutForWidth(200);
  EXPECT_EQ(dial.height(), 60);
  check.layoutForWidth(200);
  EXPECT_EQ(check.height(), 30);
  for (int pass = 0; pass < 2; ++pass) {
    check.layoutForWidth(200);
    heading.layoutForWidth(200);
    slider.layoutForWidth(200);
    dial.layoutForWidth(200);
    text.layoutForWidth(200);
    drop.layoutForWidth(200);
  }
  const int caption = check.label->height();
  EXPECT_EQ(check.height(), std::max(22, caption));
  EXPECT_EQ(check.checkButton->size(), QSize(22, 22));
  EXPECT_EQ(check.label->x(), 22 + 4);
  EXPECT_EQ(heading.height(), heading.label->height());
  EXPECT_EQ(slider.height(), std::max(22, slider.label->height()));
  EXPECT_EQ(slider.slider->x(), slider.label->width() + 4);
  EXPECT_EQ(slider.slider->width(), 200 - slider.slider->x());
  EXPECT_EQ(dial.height(), 60);
  EXPECT_EQ(dial.dialRect, QRect(dial.label->width() - 1 + 10, 0, 60, 60));
  EXPECT_EQ(text.size(), QSize(200, 78));
  EXPECT_EQ(text.textEdit->geometry(), QRect(0, 0, 200, 78));
  EXPECT_EQ(text.textEdit->toPlainText(), "Lorem ipsum");
  EXPECT_EQ(text.textEdit->styleSheet(), "background-color:#3c3c3c;border-radius:3px");
  EXPECT_EQ(drop.height(), std::max(26, drop.label->height()));
  EXPECT_EQ(drop.comboBox->geometry(),
            QRect(drop.label->width() + 10, (drop.height() - 26) / 2,
                  200 - (drop.label->width() + 10) - 1, 26));
}

// The bound slider takes its range and both limits from the parameter's
// minimum and maximum, set or not; a drag announces once and writes each move.
TEST(EffectWidgetSlider, BoundRangeLimitsAndDrag) {
  CountedParameter counted("amount");
  LxParameter& p = counted.parameter;
  qbtest::makeDouble(p, 4.0, 2.0, 6.0, /*limits=*/false);
  QWidget panel;
  panel.resize(300, 60);
  qtEffectWidgetSlider row(&panel, &p);
  EXPECT_EQ(row.slider->minimum, 2.0f);
  EXPECT_EQ(row.slider->maximum, 6.0f);
  EXPECT_TRUE(row.slider->lowerLimitOn && row.slider->upperLimitOn);
  EXPECT_EQ(row.slider->lowerLimit, 2.0f);
  EXPECT_EQ(row.slider->upperLimit, 6.0f);
  EXPECT_EQ(row.slider->value, 4.0f);
  EXPECT_EQ(row.slider->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(counted.changeCount(), 0);
  row.layoutForWidth(300);
  panel.show();

  auto seen = qbtest::recordOn<qtEffectWidgetSlider>(
      &row, &qtEffectWidgetSlider::editingStarted, std::function<double()>([&p] { return p.getDoubleVal(); }));
  QSignalSpy changed(&row, &qtEffectWidgetSlider::sliderChanged);
  qtSlider* s = row.slider;
  const int y = s->height() / 2;
  QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 9, y));
  QTest::mouseMove(s, QPoint(s->width() / 2, y));
  QTest::mouseMove(s, QPoint(0, y));
  QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(0, y));
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0], 4.0);
  ASSERT_GE(changed.count(), 2);
  EXPECT_EQ(p.getDoubleVal(), 2.0);  // held at the lower limit
  EXPECT_EQ(counted.changeCount(), changed.count());
}

// A wheel turn over a drop-down list or a slider scrolls the panel and leaves
// the value alone.
TEST(EffectWidgets, WheelScrollsThePanel) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    CountedParameter choice("mode");
    choice.parameter.setChoiceVal({"one", "two", "three"}, 0);
    CountedParameter amount("amount");
    qbtest::makeDouble(amount.parameter, 0.5, 0.0, 1.0);
    QScrollArea area;
    area.setGeometry(40, 40, 300, 200);
    auto* content = new QWidget;
    content->setFixedSize(280, 2000);
    qtEffectWidgetDropdown* drop = new qtEffectWidgetDropdown(content, &choice.parameter);
    qtEffectWidgetSlider* slide = new qtEffectWidgetSlider(content, &amount.parameter);
    drop->layoutForWidth(260);
    slide->layoutForWidth(260);
    slide->move(0, 60);
    area.setWidget(content);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));

    QWidget* control = which == 0 ? static_cast<QWidget*>(drop->comboBox) : slide->slider;
    const QPoint at(20, 10);
    QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(control, &event);
    QTest::qWait(40);  // past the slider's wheel burst
    EXPECT_EQ(drop->comboBox->currentIndex(), 0);
    EXPECT_EQ(choice.parameter.getChoiceValIndex(), 0);
    EXPECT_EQ(amount.parameter.getDoubleVal(), 0.5);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
  }
}

// The list beside its caption while its longest choice shows whole there;
// in a narrower row it goes under the caption, across the row.
TEST(EffectWidgetDropdown, ANarrowRowPutsTheListUnderTheCaption) {
  QWidget panel;
  qtEffectWidgetDropdown row(&panel, "Outline Style");
  row.comboBox->addItems({"Full", "Smooth", "Interior Color"});
  row.layoutForWidth(400);
  row.layoutForWidth(400);
  const int captionWidth = row.label->width();
  const int rowHeight = std::max(26, row.label->height());
  const int needed = row.comboBox->sizeHint().width();
  const int besideX = captionWidth + row.spacing;
  const int fits = besideX + needed + 1;
  row.layoutForWidth(fits);
  EXPECT_EQ(row.comboBox->geometry(), QRect(besideX, (rowHeight - 26) / 2, needed, 26));
  EXPECT_EQ(row.size(), QSize(fits, rowHeight));

  row.layoutForWidth(fits - 1);
  EXPECT_EQ(row.label->pos(), QPoint(0, 0));
  EXPECT_EQ(row.comboBox->geometry(), QRect(0, row.label->height() + 2, fits - 2, 26));
  EXPECT_EQ(row.size(), QSize(fits - 1, row.label->height() + 2 + 26));
  // The caption keeps its whole text.
  EXPECT_GE(row.label->width(), row.label->fontMetrics().horizontalAdvance("Outline Style"));
}

// Hovering writes previews without an announcement; a choice is announced
// while the committed index is back in place; closing the list without a
// choice takes the preview back.
TEST(EffectWidgetDropdown, PreviewCommitAndClose) {
  CountedParameter counted("mode");
  LxParameter& p = counted.parameter;
  p.setChoiceVal({"one", "two", "three"}, 1);
  QWidget panel;
  qtEffectWidgetDropdown row(&panel, &p);
  // Building sets the box without a signal or a write.
  EXPECT_EQ(row.comboBox->count(), 3);
  EXPECT_EQ(row.comboBox->itemText(2), "three");
  EXPECT_EQ(row.comboBox->currentIndex(), 1);
  EXPECT_EQ(row.committedIndex, 1);
  EXPECT_EQ(counted.changeCount(), 0);
  EXPECT_EQ(row.comboBox->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(row.comboBox->height(), 26);

  std::vector<std::string> order;
  std::vector<int> aboutValues;
  QObject::connect(&row, &qtEffectWidgetDropdown::aboutToChange, [&] {
    order.push_back("about");
    aboutValues.push_back(p.getChoiceValIndex());
  });
  QObject::connect(&row, &qtEffectWidgetDropdown::choiceChanged, [&] {
    order.push_back("choice " + std::to_string(p.getChoiceValIndex()));
  });
  QObject::connect(&row, &qtEffectWidgetDropdown::choicePreviewChanged, [&] {
    order.push_back("preview " + std::to_string(p.getChoiceValIndex()));
  });

  for (int i : {0, 2, 1}) emit row.comboBox->highlighted(i);
  EXPECT_EQ(order, (std::vector<std::string>{"preview 0", "preview 2", "preview 1"}));
  EXPECT_EQ(p.getChoiceValIndex(), 1);
  emit row.comboBox->highlighted(0);
  order.clear();
  row.comboBox->setCurrentIndex(2);
  EXPECT_EQ(order, (std::vector<std::string>{"about", "choice 2"}));
  EXPECT_EQ(aboutValues, std::vector<int>{1});
  EXPECT_EQ(row.committedIndex, 2);

  // Closed without a choice: the preview is taken back and redrawn.
  panel.show();
  order.clear();
  row.comboBox->showPopup();
  emit row.comboBox->highlighted(0);
  row.comboBox->hidePopup();
  // Opening the list highlights the present entry first.
  EXPECT_EQ(order, (std::vector<std::string>{"preview 2", "preview 0", "preview 2"}));
  EXPECT_EQ(p.getChoiceValIndex(), 2);
  order.clear();
  row.comboBox->showPopup();
  row.comboBox->hidePopup();  // nothing to take back
  EXPECT_TRUE(order.empty());
  // Hiding the row, or a closed list, reports nothing.
  p.setChoiceValIndex(0);
  row.comboBox->hidePopup();
  row.hide();
  EXPECT_TRUE(order.empty());
  p.setChoiceValIndex(2);
  row.show();

  // refreshFromParameter shows a changed parameter, committing it.
  p.setChoiceValIndex(0);
  order.clear();
  row.refreshFromParameter();
  EXPECT_EQ(row.comboBox->currentIndex(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"about", "choice 0"}));
}

// The list opened and an entry clicked: Qt closes the list before it reports
// the choice, which still commits.
TEST(EffectWidgetDropdown, ChoosingFromTheOpenList) {
  CountedParameter counted("mode");
  LxParameter& p = counted.parameter;
  p.setChoiceVal({"one", "two", "three"}, 0);
  QWidget panel;
  panel.resize(300, 100);
  qtEffectWidgetDropdown row(&panel, &p);
  row.layoutForWidth(280);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  std::vector<int> aboutValues;
  QObject::connect(&row, &qtEffectWidgetDropdown::aboutToChange,
                   [&] { aboutValues.push_back(p.getChoiceValIndex()); });
  QSignalSpy chosen(&row, &qtEffectWidgetDropdown::choiceChanged);
  row.comboBox->showPopup();
  QAbstractItemView* view = row.comboBox->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  emit row.comboBox->highlighted(2);
  const QRect item = view->visualRect(view->model()->index(2, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
  EXPECT_EQ(p.getChoiceValIndex(), 2);
  EXPECT_EQ(row.comboBox->currentIndex(), 2);
  EXPECT_EQ(chosen.count(), 1);
  EXPECT_EQ(aboutValues, std::vector<int>{0});
}

TEST(EffectWidgetDropdown, UnboundReportsEveryChange) {
  QWidget panel;
  qtEffectWidgetDropdown row(&panel, "Blend Mode");
  QSignalSpy chosen(&row, &qtEffectWidgetDropdown::choiceChanged);
  row.comboBox->addItems({"Standard", "Screen"});  // the first entry becomes current
  row.comboBox->setCurrentIndex(1);
  EXPECT_EQ(chosen.count(), 2);
  row.comboBox->hidePopup();
  EXPECT_EQ(row.parameter, nullptr);
}

// A free dial: the centre gives (0, 0), 23 pixels length 1, 11.5 length 0.5;
// a press reaches the centre 2 pixels right of and below it. The parameter
// keeps y upward.
TEST(EffectWidgetAngle, FreeDial) {
  CountedParameter counted("offset");
  LxParameter& p = counted.parameter;
  qbtest::makePoint(p, 0.3f, 0.4f, 0);
  QWidget panel;
  qtEffectWidgetAngle row(&panel, &p);
  EXPECT_FALSE(row.unitLength);
  EXPECT_EQ(row.direction[0], 0.3f);
  EXPECT_EQ(row.direction[1], -0.4f);
  EXPECT_EQ(row.knobRadius, 23.0f);
  EXPECT_TRUE(row.dialRect.isEmpty());
  row.label->setFixedWidth(41);
  row.layoutForWidth(200);
  ASSERT_EQ(row.dialRect, QRect(50, 0, 60, 60));
  const QPoint centre(79, 29);  // (50 + 109) / 2, (0 + 59) / 2

  QSignalSpy started(&row, &qtEffectWidgetAngle::editingStarted);
  QSignalSpy changed(&row, &qtEffectWidgetAngle::valueChanged);
  EXPECT_TRUE(pressAt(&row, centre + QPoint(2, 2)));
  EXPECT_EQ(row.direction[0], 0.0f);
  EXPECT_EQ(row.direction[1], 0.0f);
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(row.dragging);

  const struct {
    float dx, dy, x, y;
  } cases[] = {
      {23.0f, 0.0f, 1.0f, 0.0f},    {0.0f, 11.5f, 0.0f, 0.5f},   {-11.5f, 0.0f, -0.5f, 0.0f},
      {0.0f, -46.0f, 0.0f, -1.0f},  // beyond the knob radius: length 1
  };
  for (const auto& c : cases) {
    row.setAngleFromPoint(centre.x() + c.dx, centre.y() + c.dy);
    EXPECT_FLOAT_EQ(row.direction[0], c.x);
    EXPECT_FLOAT_EQ(row.direction[1], c.y);
    EXPECT_FLOAT_EQ(p.getPoint2DVal().x, c.x);
    EXPECT_FLOAT_EQ(p.getPoint2DVal().y, -c.y);
  }
  // A drag move follows the pointer.
  QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(2 + 23, 2)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&row, &move);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_FLOAT_EQ(row.direction[0], 1.0f);
  // Outside the dial a press goes on to the parent.
  EXPECT_FALSE(pressAt(&row, QPoint(5, 5)));
  EXPECT_EQ(started.count(), 1);
}

// A unit dial shows the stored direction at length 1; pressed at its centre
// it keeps that direction and still reports.
TEST(EffectWidgetAngle, UnitDial) {
  CountedParameter counted("direction");
  LxParameter& p = counted.parameter;
  qbtest::makePoint(p, 0.0f, 2.0f, 5);
  QWidget panel;
  qtEffectWidgetAngle row(&panel, &p);
  EXPECT_TRUE(row.unitLength);
  EXPECT_EQ(row.direction[0], 0.0f);
  EXPECT_EQ(row.direction[1], -1.0f);
  row.label->setFixedWidth(41);
  row.layoutForWidth(200);
  QSignalSpy started(&row, &qtEffectWidgetAngle::editingStarted);
  QSignalSpy changed(&row, &qtEffectWidgetAngle::valueChanged);
  EXPECT_TRUE(pressAt(&row, QPoint(81, 31)));
  EXPECT_EQ(started.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(row.direction[1], -1.0f);
  EXPECT_EQ(p.getPoint2DVal().y, 1.0f);
  row.setAngleFromPoint(79.0f - 3.0f, 29.0f);
  EXPECT_FLOAT_EQ(row.direction[0], -1.0f);

  qtEffectWidgetAngle zero(&panel, "Zero", true);
  EXPECT_EQ(zero.direction[0], 0.0f);
  EXPECT_EQ(zero.parameter, nullptr);
}

// Button and caption both toggle and report; bound rows announce first,
// while the parameter still holds the old state.
TEST(EffectWidgetCheckmark, ButtonAndCaptionToggle) {
  CountedParameter counted("flag");
  LxParameter& p = counted.parameter;
  qbtest::makeBool(p, true);
  QWidget panel;
  qtEffectWidgetCheckmark row(&panel, &p);
  EXPECT_EQ(row.checkButton->down, 1);
  EXPECT_EQ(counted.changeCount(), 0);
  row.layoutForWidth(200);
  row.layoutForWidth(200);
  qtEffectWidgetCheckmark unbound(&panel, "Stroke", false);
  unbound.move(0, 40);
  unbound.layoutForWidth(200);
  panel.show();
  std::vector<std::string> order;
  QObject::connect(&row, &qtEffectWidgetCheckmark::aboutToChange,
                   [&] { order.push_back(p.getBoolVal() ? "about on" : "about off"); });
  QObject::connect(&row, &qtEffectWidgetCheckmark::checkToggled,
                   [&] { order.push_back(p.getBoolVal() ? "toggled on" : "toggled off"); });

  QTest::mouseClick(row.checkButton, Qt::LeftButton);
  EXPECT_EQ(order, (std::vector<std::string>{"about on", "toggled off"}));
  EXPECT_EQ(row.checkButton->down, 0);
  order.clear();
  EXPECT_TRUE(pressAt(&row, row.label->geometry().center()));
  EXPECT_EQ(order, (std::vector<std::string>{"about off", "toggled on"}));
  EXPECT_EQ(row.checkButton->down, 1);
  EXPECT_EQ(counted.changeCount(), 2);
  order.clear();
  EXPECT_FALSE(pressAt(&row, QPoint(row.label->geometry().right() + 1, 0)));
  EXPECT_TRUE(order.empty());

  QSignalSpy about(&unbound, &qtEffectWidgetCheckmark::aboutToChange);
  QSignalSpy toggled(&unbound, &qtEffectWidgetCheckmark::checkToggled);
  QTest::mouseClick(unbound.checkButton, Qt::LeftButton);
  EXPECT_TRUE(unbound.isChecked());
  EXPECT_EQ(about.count(), 0);
  EXPECT_EQ(toggled.count(), 1);
  EXPECT_TRUE(pressAt(&unbound, unbound.label->geometry().center()));
  EXPECT_FALSE(unbound.isChecked());
  EXPECT_EQ(about.count(), 1);
  EXPECT_EQ(toggled.count(), 2);
}

// setChecked sets the group's other buttons opposite and writes only its
// own parameter, silently.
TEST(EffectWidgetCheckmark, SetCheckedAndGroups) {
  CountedParameter a("a"), b("b");
  qbtest::makeBool(a.parameter, false);
  qbtest::makeBool(b.parameter, true);
  QWidget panel;
  qtEffectWidgetCheckmark first(&panel, &a.parameter);
  qtEffectWidgetCheckmark second(&panel, &b.parameter);
  first.checkButton->group.add(second.checkButton);
  QSignalSpy toggled(&first, &qtEffectWidgetCheckmark::checkToggled);
  first.setChecked(true);
  EXPECT_EQ(first.checkButton->down, 1);
  EXPECT_EQ(second.checkButton->down, 0);
  EXPECT_TRUE(a.parameter.getBoolVal());
  EXPECT_TRUE(b.parameter.getBoolVal());
  EXPECT_EQ(a.changeCount(), 1);
  EXPECT_EQ(b.changeCount(), 0);
  EXPECT_EQ(toggled.count(), 0);
}

// A caption reaching past the given width widens the row to its right edge.
TEST(EffectWidgetCheckmark, WideCaptionWidensTheRow) {
  QWidget panel;
  qtEffectWidgetCheckmark row(&panel, "A caption far wider than the row", false);
  row.layoutForWidth(0);
  EXPECT_EQ(row.width(), row.label->geometry().right());
  EXPECT_GT(row.width(), 26);
  row.layoutForWidth(1000);
  EXPECT_EQ(row.width(), 1000);
}
