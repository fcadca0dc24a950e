/*
 * Tests two event filters. MouseWheelWidgetAdjustmentGuard lets a wheel turn over an unfocused
 * combo box reach the scroll area around it, and it passes other events and plain objects on.
 * qtLambdaEventFilter returns the result of its stored function, or false when it has none. The
 * widget tests show a real window and wait until it is active and focused before sending anything,
 * because the guard's choice depends on focus.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include "interface/widgets/MouseWheelWidgetAdjustmentGuard.h"
#include "interface/widgets/qtLambdaEventFilter.h"

// A wheel turn over an unfocused combo box inside a scroll area scrolls the
// area; over the focused combo box it changes the choice.
TEST(MouseWheelGuard, UnfocusedComboBoxLetsTheScrollAreaScroll) {
  // Each pass builds a new scroll area, so neither the focus nor the scroll position of one pass
  // carries into the next.
  for (bool comboFocused : {false, true}) {
    QScrollArea area;
    area.setGeometry(40, 40, 240, 200);
    auto* content = new QWidget;
    // The content is 2000 pixels tall inside a 200-pixel area, so a downward turn has room to
    // scroll.
    content->setFixedSize(200, 2000);
    auto* field = new QLineEdit(content);
    field->move(10, 10);
    auto* combo = new QComboBox(content);
    combo->move(10, 60);
    combo->addItems({"one", "two", "three"});
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->installEventFilter(new MouseWheelWidgetAdjustmentGuard(combo));
    area.setWidget(content);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));

    // The line edit takes focus in the unfocused pass, so the combo loses focus while the window
    // keeps it.
    QWidget* focused = comboFocused ? static_cast<QWidget*>(combo) : field;
    focused->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }));
    // Stops the test early if the focus landed anywhere other than where the pass needs it.
    ASSERT_EQ(combo->hasFocus(), comboFocused);

    const QPoint at(5, 5);
    // A delta of (0, -120) is one notch downward: on the focused combo it moves the choice from
    // index 0 to 1, and in the area it moves the bar below 0.
    QWheelEvent event(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt offers only spontaneous wheel events to the parents; sendEvent would
    // clear the flag.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(combo, &event);

    EXPECT_EQ(combo->currentIndex(), comboFocused ? 1 : 0) << comboFocused;
    const int scrolled = area.verticalScrollBar()->value();
    // Only whether the area scrolled is checked, not by how much.
    EXPECT_EQ(scrolled > 0, !comboFocused) << scrolled;
  }
}

// The filter is called directly: a mouse press on the combo and a wheel event on a plain QObject
// both return false.
TEST(MouseWheelGuard, OtherEventsPass) {
  QComboBox combo;
  MouseWheelWidgetAdjustmentGuard guard(&combo);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  EXPECT_FALSE(guard.eventFilter(&combo, &press));
  // Only widgets have a focus to test.
  QObject plain;
  QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  EXPECT_FALSE(guard.eventFilter(&plain, &wheel));
}

TEST(LambdaEventFilter, ReturnsItsFunctionsResultOrFalse) {
  QWidget widget;
  QEvent event(QEvent::User);
  for (int result : {1, 0, -1}) {  // -1: no function
    // A new filter on each pass, so no function set in an earlier pass is left behind.
    qtLambdaEventFilter filter(&widget);
    QObject* seenObject = nullptr;
    QEvent* seenEvent = nullptr;
    if (result >= 0) {
      // The function records its arguments, so the test can check that eventFilter hands it the
      // same object and event.
      filter.filterFunction = [&, result](QObject* watched, QEvent* e) {
        seenObject = watched;
        seenEvent = e;
        return result == 1;
      };
    }
    EXPECT_EQ(filter.eventFilter(&widget, &event), result == 1);
    // With no function set, both pointers stay null, which shows nothing was called.
    EXPECT_EQ(seenObject, result >= 0 ? &widget : nullptr);
    EXPECT_EQ(seenEvent, result >= 0 ? &event : nullptr);
  }

  // Installed, a consuming function keeps the event from the filters
  // installed before it (and from the widget).
  int consumed = 0;
  int passedOn = 0;
  // Qt runs the most recently installed filter first, so the consuming filter below sees each
  // event before this counting one.
  widget.installEventFilter(new qtLambdaEventFilter(&widget, [&](QObject*, QEvent* e) {
    passedOn += e->type() == QEvent::User;
    return false;
  }));
  widget.installEventFilter(new qtLambdaEventFilter(&widget, [&](QObject*, QEvent* e) {
    if (e->type() != QEvent::User) return false;
    ++consumed;
    return true;
  }));
  // The second filter returns true for the User event, so the counter filter never receives it.
  QApplication::sendEvent(&widget, &event);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(passedOn, 0);
}
