/*
 * Tests drive qtSlider, a horizontal slider drawn from a background and a handle image, whose
 * value lies in minimum..maximum and is clamped to lowerLimit and upperLimit when those are
 * switched on. Mouse and wheel events are synthesized and sent straight to the widget, and
 * SignalLog records editingStarted and sliderChanged in arrival order. Wheel input collects in
 * wheelSum until scrollTimer fires and applies one step; scrollFinishTimer then closes the
 * gesture, so the next burst opens with editingStarted again. Most tests call the timer slots
 * directly, and one waits on the real timers.
 */
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "interface/widgets/qtSlider.h"

namespace {

// Presses and releases name the left button while moves carry none; the held-buttons argument
// decides whether a move is a drag or a hover. Every event lands at y = 5.
void sendMouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(x, 5), w->mapToGlobal(QPoint(x, 5)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// Only the angle delta is set; the pixel delta is empty and there is no scroll phase.
void sendWheel(QWidget* w, QPoint angle) {
  QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &event);
}

// The signals in the order they came.
struct SignalLog {
  // The lambdas capture this, so the log has to stay at its address while the slider can emit.
  explicit SignalLog(qtSlider* slider) {
    QObject::connect(slider, &qtSlider::editingStarted, [this]() { names.push_back("started"); });
    QObject::connect(slider, &qtSlider::sliderChanged, [this]() { names.push_back("changed"); });
  }
  std::vector<std::string> names;
};

using Names = std::vector<std::string>;

// The pixel-scale and opacity set-up of the panels: 0..1 with both limits on.
void useUnitRange(qtSlider& slider) {
  slider.minimum = 0.0f;
  slider.maximum = 1.0f;
  slider.lowerLimit = 0.0f;
  slider.upperLimit = 1.0f;
  slider.lowerLimitOn = true;
  slider.upperLimitOn = true;
  slider.updateDisplay();
}

}  // namespace

// The 30 x 44 handle at device pixel ratio 2 is 15 x 22 logical pixels, so half its width is 7.5.
// At 100 on the default 0..100 range, x is 192 - 7.5 = 184.5, truncated to 184, and y is the
// widget height minus 22: 0 at 22 high, 8 at 30.
TEST(Slider, ImagesStyleAndInitialLayout) {
  EXPECT_EQ(QImage(":/img/slider_bg.png").size(), QSize(300, 44));
  EXPECT_EQ(QImage(":/img/slider_handle.png").size(), QSize(30, 44));
  qtSlider slider(nullptr);
  EXPECT_EQ(slider.styleSheet(),
            "background:none;border-image: url(:/img/slider_bg.png) 0 50 0 50;"
            "border-top: 0 transparent;border-bottom: 0 transparent;"
            "border-right: 25px transparent;border-left: 25px transparent;");
  EXPECT_EQ(slider.handleImage->devicePixelRatio(), 2.0);
  EXPECT_EQ(slider.size(), QSize(200, 22));
  EXPECT_EQ(slider.trackStart, 8.0f);
  EXPECT_EQ(slider.trackEnd, 192.0f);
  EXPECT_EQ(slider.handlePosition, QPoint(0, 0));
  EXPECT_TRUE(slider.hasMouseTracking());
  EXPECT_EQ(slider.timers.count, 2);
  EXPECT_TRUE(slider.scrollTimer->isSingleShot());

  slider.setValue(100.0f);
  EXPECT_EQ(slider.handlePosition.x(), 184);
  slider.setSize(300, 22);
  EXPECT_EQ(slider.trackStart, 8.0f);
  EXPECT_EQ(slider.trackEnd, 292.0f);
  EXPECT_EQ(slider.handlePosition, QPoint(284, 0));  // 284 + 8 - 7.5, truncated
  slider.setSize(300, 30);
  EXPECT_EQ(slider.handlePosition.y(), 8);
}

// setValue clamps to the enabled limits without emitting either signal.
TEST(Slider, SetValueAppliesTheLimitsSilently) {
  const struct {
    float set;
    float stored;
  } cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
  qtSlider slider(nullptr);
  useUnitRange(slider);
  SignalLog log(&slider);
  for (const auto& c : cases) {
    slider.setValue(c.set);
    EXPECT_EQ(slider.value, c.stored) << c.set;
  }
  EXPECT_TRUE(log.names.empty());
  // Without limits the range does not bound the value.
  slider.lowerLimitOn = slider.upperLimitOn = false;
  slider.setValue(3.0f);
  EXPECT_EQ(slider.value, 3.0f);
}

// t = (x - 1 - 8) / 184 on the 200-pixel slider over 0..100.
TEST(Slider, PressPositionGivesTheValue) {
  const struct {
    int x;
    float value;
  } cases[] = {{0, 0.0f}, {8, 0.0f}, {9, 0.0f}, {101, 50.0f}, {193, 100.0f}, {199, 100.0f}};
  qtSlider slider(nullptr);
  for (const auto& c : cases) {
    sendMouse(&slider, QEvent::MouseButtonPress, c.x, Qt::LeftButton);
    sendMouse(&slider, QEvent::MouseButtonRelease, c.x, Qt::NoButton);
    EXPECT_FLOAT_EQ(slider.value, c.value) << c.x;
  }
  // The limits apply to pointer values too.
  slider.lowerLimit = 20.0f;
  slider.lowerLimitOn = true;
  // Pressing at 9 maps to 0, which the enabled lower limit lifts to 20.
  sendMouse(&slider, QEvent::MouseButtonPress, 9, Qt::LeftButton);
  EXPECT_EQ(slider.value, 20.0f);
  EXPECT_EQ(slider.handlePosition.x(), 37);  // 184 x 0.2 + 8 - 7.5 = 37.3
}

// A press emits started then changed; each move with the button held emits changed even when the
// value stays the same, while release and later hover moves emit nothing.
TEST(Slider, SignalOrderOfPressDragAndRelease) {
  qtSlider slider(nullptr);
  SignalLog log(&slider);
  sendMouse(&slider, QEvent::MouseMove, 50, Qt::NoButton);  // hover: ignored
  EXPECT_TRUE(log.names.empty());
  sendMouse(&slider, QEvent::MouseButtonPress, 50, Qt::LeftButton);
  EXPECT_EQ(log.names, (Names{"started", "changed"}));
  sendMouse(&slider, QEvent::MouseMove, 101, Qt::LeftButton);
  EXPECT_FLOAT_EQ(slider.value, 50.0f);
  sendMouse(&slider, QEvent::MouseMove, 101, Qt::LeftButton);  // unchanged: still reported
  sendMouse(&slider, QEvent::MouseButtonRelease, 101, Qt::NoButton);
  sendMouse(&slider, QEvent::MouseMove, 150, Qt::NoButton);
  EXPECT_EQ(log.names, (Names{"started", "changed", "changed", "changed"}));
  EXPECT_FLOAT_EQ(slider.value, 50.0f);
  EXPECT_FALSE(slider.dragging);
}

TEST(Slider, WheelEventsOfOneBurstApplyOnce) {
  qtSlider slider(nullptr);
  useUnitRange(slider);
  slider.setValue(0.5f);
  SignalLog log(&slider);
  // Two 120-unit notches add up before the timer fires: 240 x 1 / (10 x 200) = 0.12, so 0.5
  // becomes 0.62.
  sendWheel(&slider, QPoint(0, 120));
  EXPECT_TRUE(slider.scrollTimer->isActive());
  const int remaining = slider.scrollTimer->remainingTime();
  sendWheel(&slider, QPoint(0, 120));
  EXPECT_LE(slider.scrollTimer->remainingTime(), remaining);  // not restarted
  EXPECT_TRUE(log.names.empty());
  // Stopping the timer before calling its slot keeps the real timeout from applying the burst a
  // second time.
  slider.scrollTimer->stop();
  slider.scrollTimerFired();
  EXPECT_EQ(log.names, (Names{"started", "changed"}));
  EXPECT_FLOAT_EQ(slider.value, 0.62f);
  EXPECT_EQ(slider.wheelSum, 0.0f);
  EXPECT_TRUE(slider.scrollFinishTimer->isActive());

  // A later burst of the same gesture only reports the change; its end
  // starts a new gesture.
  sendWheel(&slider, QPoint(0, -120));
  slider.scrollTimerFired();
  EXPECT_EQ(log.names, (Names{"started", "changed", "changed"}));
  // Calling the finish slot ends the gesture, so the next burst opens with started again.
  slider.scrollFinishTimerFired();
  sendWheel(&slider, QPoint(0, 120));
  slider.scrollTimerFired();
  EXPECT_EQ(log.names, (Names{"started", "changed", "changed", "started", "changed"}));
}

// Steps of wheelSum x range / (10 x width) on a 200-pixel slider over 0..1;
// horizontal input counts negated, and only when it dominates.
TEST(Slider, WheelStepAndDirection) {
  const struct {
    QPoint angle;
    float change;
  } cases[] = {
      {{0, 120}, 0.06f},  {{0, -120}, -0.06f}, {{120, 0}, -0.06f},
      {{-120, 0}, 0.06f}, {{120, 130}, 0.065f}, {{130, -120}, -0.065f},
  };
  for (const auto& c : cases) {
    qtSlider slider(nullptr);
    slider.minimum = 0.0f;
    slider.maximum = 1.0f;
    slider.setValue(0.5f);
    sendWheel(&slider, c.angle);
    slider.scrollTimerFired();
    EXPECT_NEAR(slider.value, 0.5f + c.change, 1e-6) << c.angle.x() << "," << c.angle.y();
  }
  // Beyond the range without limits, clamped with them.
  qtSlider slider(nullptr);
  slider.minimum = 0.0f;
  slider.maximum = 1.0f;
  slider.setValue(0.99f);
  // 360 units make a step of 0.18: without limits 0.99 becomes 1.17, past the maximum; after
  // useUnitRange the same step is clamped to 1.
  sendWheel(&slider, QPoint(0, 360));
  slider.scrollTimerFired();
  EXPECT_NEAR(slider.value, 1.17f, 1e-6);
  useUnitRange(slider);
  sendWheel(&slider, QPoint(0, 360));
  slider.scrollTimerFired();
  EXPECT_EQ(slider.value, 1.0f);
}

// Here the real timers run: the first wait catches the scroll timer's change, then the test waits
// up to 3 seconds for wheelGestureStart, after which a new burst emits started again.
TEST(Slider, NewGestureAfterTheRealGestureTimer) {
  qtSlider slider(nullptr);
  SignalLog log(&slider);
  QSignalSpy changed(&slider, &qtSlider::sliderChanged);
  sendWheel(&slider, QPoint(0, 120));
  ASSERT_TRUE(changed.wait(1000));
  EXPECT_EQ(log.names, (Names{"started", "changed"}));
  ASSERT_TRUE(QTest::qWaitFor([&]() { return slider.wheelGestureStart; }, 3000));
  sendWheel(&slider, QPoint(0, 120));
  ASSERT_TRUE(changed.wait(1000));
  EXPECT_EQ(log.names, (Names{"started", "changed", "started", "changed"}));
}

TEST(Slider, KeysAreSwallowed) {
  qtSlider slider(nullptr);
  // The event arrives ignored but leaves accepted with the value still 0, so arrow keys neither
  // move the slider nor propagate to a parent.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  key.ignore();
  QApplication::sendEvent(&slider, &key);
  EXPECT_TRUE(key.isAccepted());
  EXPECT_EQ(slider.value, 0.0f);
}

// Cases with no track position keep the handle at the track's start.
TEST(Slider, DegenerateRangesKeepTheHandleFinite) {
  // With equal minimum and maximum, or with NaN or infinity, the handle x is 8 - 7.5 = 0.5,
  // truncated to 0.
  qtSlider zeroRange(nullptr);
  zeroRange.minimum = zeroRange.maximum = 5.0f;
  zeroRange.setValue(5.0f);
  EXPECT_EQ(zeroRange.handlePosition.x(), 0);

  qtSlider notANumber(nullptr);
  notANumber.setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(notANumber.handlePosition.x(), 0);
  notANumber.setValue(std::numeric_limits<float>::infinity());
  EXPECT_EQ(notANumber.handlePosition.x(), 0);

  qtSlider narrow(nullptr);
  // At 16 pixels wide both track ends sit at 8, a zero-length track, yet presses and drags still
  // give 0 and a finite handle position.
  narrow.setSize(16, 22);
  EXPECT_EQ(narrow.trackStart, narrow.trackEnd);
  sendMouse(&narrow, QEvent::MouseButtonPress, 9, Qt::LeftButton);
  EXPECT_EQ(narrow.value, 0.0f);
  sendMouse(&narrow, QEvent::MouseMove, 15, Qt::LeftButton);
  EXPECT_EQ(narrow.value, 0.0f);
  EXPECT_EQ(narrow.handlePosition.x(), 0);
}

TEST(Slider, MissingHandleImageIsEmpty) {
  qtSlider slider(nullptr);
  // A pixmap from a missing resource is null with zero size, so the handle sits at x = 8 with no
  // half-width offset and y = 22 - 0, and painting must still produce an image.
  delete slider.handleImage;
  slider.handleImage = new QPixmap(":/img/no_such_image.png");
  slider.setSize(200, 22);
  EXPECT_EQ(slider.handlePosition, QPoint(8, 22));
  EXPECT_FALSE(slider.grab().isNull());
}
