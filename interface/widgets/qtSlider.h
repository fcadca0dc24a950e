#pragma once

#include <QLabel>
#include <QPoint>

#include "std_core/GrowArray.h"

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QPixmap;
class QTimer;
class QWheelEvent;

// The horizontal value slider: a strip drawn from images with a handle that is
// dragged or clicked to, and wheel input gathered into 30 ms bursts. Users set
// the range and limit fields, call updateDisplay, then setValue; they take an
// undo step on editingStarted and read `value` on sliderChanged. Setting the
// value from code emits nothing.
class qtSlider : public QLabel {
  Q_OBJECT

 public:
  explicit qtSlider(QWidget* parent);
  ~qtSlider() override;

  // The range the track spans.
  float minimum = 0.0f;
  float maximum = 100.0f;
  // Applied after every change, lower first, when switched on.
  float lowerLimit = 0.0f;
  float upperLimit = 0.0f;
  bool lowerLimitOn = false;
  bool upperLimitOn = false;
  float value = 0.0f;
  int trackMargin = 8;
  float trackStart = 8.0f;
  float trackEnd = 192.0f;
  // Top-left corner of the handle.
  QPoint handlePosition;
  // Twice the pixels of its on-screen size; empty when the image is missing.
  QPixmap* handleImage = nullptr;
  bool dragging = false;
  QTimer* scrollTimer = nullptr;        // 30 ms: applies the gathered wheel input
  QTimer* scrollFinishTimer = nullptr;  // 1000 ms: ends a wheel gesture
  float wheelSum = 0.0f;
  bool wheelGestureStart = true;
  GrowArray<QTimer*> timers;

  static constexpr int kWheelBurstMs = 30;
  static constexpr int kWheelGestureEndMs = 1000;

  // Fixes the size and lays out the track and the handle.
  void setSize(int w, int h);
  // Places the handle for the value and repaints at once.
  void updateDisplay();
  // Sets the value within the limits; emits nothing.
  void setValue(float v);

  // The handle's x for a value on the track (pure; the slider's own placement).
  static int handleX(float value, float minimum, float maximum, float trackStart,
                     float trackEnd, float handleLogicalWidth);
  // The value at pointer x on the track, before the limits.
  static float valueAtX(int x, float minimum, float maximum, float trackStart, float trackEnd);

 signals:
  void sliderChanged();
  void editingStarted();

 public slots:
  void scrollTimerFired();
  void scrollFinishTimerFired();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyLimits();
  void valueFromPointer(const QMouseEvent* event);
  float handleLogicalWidth() const;
  float handleLogicalHeight() const;
};
