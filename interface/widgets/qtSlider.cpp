#include "interface/widgets/qtSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Keeps a float that becomes a widget coordinate well inside int's range.
int toCoordinate(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -1.0e8f, 1.0e8f));
}

}  // namespace

qtSlider::qtSlider(QWidget* parent) : QLabel(parent) {
  scrollTimer = new QTimer();
  scrollTimer->setSingleShot(true);
  connect(scrollTimer, &QTimer::timeout, this, &qtSlider::scrollTimerFired);
  scrollFinishTimer = new QTimer();
  scrollFinishTimer->setSingleShot(true);
  connect(scrollFinishTimer, &QTimer::timeout, this, &qtSlider::scrollFinishTimerFired);
  timers.add(scrollTimer);
  timers.add(scrollFinishTimer);

  setMouseTracking(true);
  setStyleSheet(QStringLiteral(
      "background:none;border-image: url(:/img/slider_bg.png) 0 50 0 50;"
      "border-top: 0 transparent;border-bottom: 0 transparent;"
      "border-right: 25px transparent;border-left: 25px transparent;"));
  handleImage = new QPixmap(QStringLiteral(":/img/slider_handle.png"));
  handleImage->setDevicePixelRatio(2.0);
  setSize(200, 22);
  updateDisplay();
}

qtSlider::~qtSlider() {
  for (int i = 0; i < timers.count; ++i) delete timers.data[i];
  delete handleImage;
}

float qtSlider::handleLogicalWidth() const {
  return static_cast<float>(handleImage->width() / handleImage->devicePixelRatio());
}

float qtSlider::handleLogicalHeight() const {
  return static_cast<float>(handleImage->height() / handleImage->devicePixelRatio());
}

// The handle is centred on the value's track position:
//   x = (trackEnd - trackStart) * (value - minimum) / (maximum - minimum)
//       + trackStart - trunc(handle width) / 2,
// truncated toward zero. An empty range or a value that is not finite has no
// track position; the handle then sits at the track's start (fraction 0).
int qtSlider::handleX(float value, float minimum, float maximum, float trackStart,
                      float trackEnd, float handleLogicalWidth) {
  const float halfHandle = static_cast<int>(handleLogicalWidth) / 2.0f;
  float along = (trackEnd - trackStart) * (value - minimum) / (maximum - minimum);
  if (!std::isfinite(along)) along = 0.0f;
  return toCoordinate(along + trackStart - halfHandle);
}

// t = (x - 1 - trackStart) / (trackEnd - trackStart) clamped to 0..1, so the
// pixel left of trackStart + 1 and everything beyond trackEnd + 1 reach the
// range's ends. A track of no length maps everything to the start.
float qtSlider::valueAtX(int x, float minimum, float maximum, float trackStart, float trackEnd) {
  const float length = trackEnd - trackStart;
  float t = 0.0f;
  if (length > 0.0f) t = std::clamp((x - 1 - trackStart) / length, 0.0f, 1.0f);
  return minimum + t * (maximum - minimum);
}

void qtSlider::applyLimits() {
  if (lowerLimitOn) value = std::max(value, lowerLimit);
  if (upperLimitOn) value = std::min(value, upperLimit);
}

void qtSlider::setSize(int w, int h) {
  setFixedSize(w, h);
  trackStart = static_cast<float>(trackMargin);
  trackEnd = static_cast<float>(w - trackMargin);
  handlePosition.setY(toCoordinate(h - handleLogicalHeight()));
  updateDisplay();
}

void qtSlider::updateDisplay() {
  handlePosition.setX(
      handleX(value, minimum, maximum, trackStart, trackEnd, handleLogicalWidth()));
  repaint();
}

void qtSlider::setValue(float v) {
  value = v;
  applyLimits();
  updateDisplay();
}

void qtSlider::valueFromPointer(const QMouseEvent* event) {
  value = valueAtX(event->pos().x(), minimum, maximum, trackStart, trackEnd);
  applyLimits();
}

void qtSlider::mousePressEvent(QMouseEvent* event) {
  emit editingStarted();
  dragging = true;
  valueFromPointer(event);
  updateDisplay();
  emit sliderChanged();
  updateDisplay();
}

void qtSlider::mouseReleaseEvent(QMouseEvent*) { dragging = false; }

void qtSlider::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking also delivers moves with no button held.
  if (!dragging) return;
  valueFromPointer(event);
  updateDisplay();
  emit sliderChanged();
  updateDisplay();
}

void qtSlider::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // Horizontal input counts the other way round, so that a swipe to the
  // right moves the handle to the right.
  if (std::abs(delta.x()) > std::abs(delta.y())) {
    wheelSum -= static_cast<float>(delta.x());
  } else {
    wheelSum += static_cast<float>(delta.y());
  }
  if (!scrollTimer->isActive()) scrollTimer->start(kWheelBurstMs);
  event->accept();
}

void qtSlider::scrollTimerFired() {
  if (wheelGestureStart) emit editingStarted();
  value += wheelSum * (maximum - minimum) / static_cast<float>(10 * width());
  applyLimits();
  updateDisplay();
  emit sliderChanged();
  wheelSum = 0.0f;
  wheelGestureStart = false;
  scrollFinishTimer->start(kWheelGestureEndMs);
}

void qtSlider::scrollFinishTimerFired() { wheelGestureStart = true; }

void qtSlider::keyPressEvent(QKeyEvent* event) { event->accept(); }

void qtSlider::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(handlePosition, *handleImage);
}
