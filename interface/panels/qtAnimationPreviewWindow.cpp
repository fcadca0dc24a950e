/*
 * Plays the current document of a DocumentList in a dialog. On each timer tick, timerTick picks
 * the next frame from the playback style and custom range, renders it into frameImage, converts it
 * to display colours and copies it into displayImage. It then calls applyIntervalRule, which keeps
 * frameTimer matched to the document's frame rate. paintEvent scales displayImage into imageRect
 * and draws four buttons, storing their rectangles in buttonRects; mousePressEvent hit-tests those
 * stored rectangles, so a click only works against the last paint. zoomFactor 0 lets displayMode
 * pick the scale, and the wheel switches to a free zoom; panOffset shifts the result in every
 * mode.
 */
#include "interface/panels/qtAnimationPreviewWindow.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "document/AppDocument.h"
#include "std_core/Preferences.h"
#include "std_core/StoreSample.h"

namespace {

const char* const kButtonLabels[4] = {"Play", "1X", "2X", "Fill"};

}  // namespace

qtAnimationPreviewWindow::qtAnimationPreviewWindow(QWidget* parent, DocumentList* documentList)
    : QDialog(parent),
      documents(documentList),
      displayImage(10, 10, QImage::Format_ARGB32),
      frameImage(10, 10, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8) {
  // A transparent 10x10 picture gives paintEvent something to draw before the first tick renders a
  // real frame.
  frameImage.fill(DoubleColor(0.0, 0.0, 0.0, 0.0), false);
  copyToQImage(displayImage, frameImage);
  frameTimer = new QTimer(this);
  connect(frameTimer, &QTimer::timeout, this, &qtAnimationPreviewWindow::timerTick);
  setWindowTitle(QStringLiteral("Preview"));
}

void qtAnimationPreviewWindow::timerTick() {
  AppDocument* doc = documents ? documents->currentDocument() : nullptr;
  if (doc && doc->pixelWidth >= 1 && doc->pixelHeight >= 1) {
    frameImage.recreate(doc->pixelWidth, doc->pixelHeight, IntImage::INT_IMG_RGBA,
                        IntImage::INT_IMG_8);
    // previewFrame is -1 until the first tick, so playback starts at the document's current frame.
    // After that it continues from the frame shown last, independent of the document's
    // currentFrame.
    const int cur = previewFrame >= 0 ? previewFrame : doc->currentFrame;
    const int n = doc->frameCount;
    const int cs = doc->customStartFrame;
    const int ce = doc->customEndFrame;
    // The custom start counts only when it lies in 0..n-1; otherwise playback starts at 0.
    const int start = cs >= 0 && cs < n ? cs : 0;
    int end;
    // Example with n = 10: ce -1 gives end 9, ce 0 gives end 0, ce 20 gives end 9, and cs 5 with
    // ce 3 gives end 5. ce == 0 is tested before ce < cs, so cs 5 with ce 0 gives end 0.
    if (ce < 0) {
      end = n - 1;
    } else if (ce == 0) {
      end = 0;
    } else if (ce < cs) {
      end = cs;  // not limited: the layers clamp to their records
    } else {
      end = std::min(ce, n - 1);
    }
    int next = cur;
    // Style 0 plays forward and wraps: with start 2 and end 5, frame 5 is followed by 2. Style 2
    // plays in reverse and wraps: frame 2 is followed by 5. Style 1 bounces between the ends.
    switch (doc->animationStyle) {
      case 0:
        next = cur >= end ? start : cur + 1;
        break;
      case 2:
        next = cur > start ? cur - 1 : end;
        break;
      case 1:
        // A negative directionFlip reverses the stored direction once. Resetting it to 1 keeps the
        // reversal from repeating on later ticks.
        if (doc->directionFlip < 0) doc->playbackDirection = -doc->playbackDirection;
        doc->directionFlip = 1;
        if (doc->playbackDirection >= 1) {
          if (cur >= end) {
            next = cur - 1;
            doc->playbackDirection = -1;
          } else {
            next = cur + 1;
          }
        } else if (cur <= start) {
          next = cur + 1;
          doc->playbackDirection = 1;
        } else {
          next = cur - 1;
        }
        break;
      default:
        break;
    }
    // next is clamped into [start, end]. For example, cur 0 with start 3 steps to 1 and is clamped
    // to 3. While paused, the document's own current frame is shown instead.
    const int frame = playing ? std::min(std::max(next, start), end) : doc->currentFrame;
    previewFrame = frame;
    DocumentLayer::FrameParameters parameters;
    parameters.frame = frame;
    // Time is in seconds from frame 0; for example, frame 12 at 24 frames per second gives 0.5.
    parameters.time = static_cast<float>(frame) / doc->framesPerSecond;
    doc->renderFrame(&frameImage, false, parameters, nullptr);
    // Profile id 0 skips the conversion, and the rendered colours are shown as they are.
    if (colorProfile.getProfileId() != 0) convertImageToDisplay(frameImage, colorProfile);
    copyToQImage(displayImage, frameImage);
    update();
  }
  // This runs even without a usable document, so the timer keeps ticking and picks up a document
  // once one appears.
  applyIntervalRule();
}

// Example: 24 frames per second gives 1000 / 24 = 41.67, truncated to 41 ms. A NaN rate fails the
// fps > 0.0 test and falls back to 1000.
int32_t previewFrameInterval(const AppDocument* document) {
  if (!document) return 1000;
  // A rate that is not positive and finite has no interval: as without a
  // document. A positive rate too small for an int32 interval gets the
  // largest one.
  const double fps = static_cast<double>(document->framesPerSecond);
  if (!(fps > 0.0) || !std::isfinite(fps)) return 1000;
  const double milliseconds = 1000.0 / fps;
  // The cap comes before the cast because converting a double beyond the int32 range is undefined
  // behaviour.
  if (milliseconds >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(milliseconds);
}

void qtAnimationPreviewWindow::applyIntervalRule() {
  const int32_t interval = previewFrameInterval(documents ? documents->currentDocument() : nullptr);
  // Example: a rate change from 24 to 12 frames per second moves the interval from 41 to 83, and
  // the timer restarts. An interval of 0 leaves a running timer alone.
  if (interval >= 1 && interval != timerInterval) {
    timerInterval = interval;
    frameTimer->start(timerInterval);
  } else if (!frameTimer->isActive()) {
    // Above 1000 frames per second the interval is 0 ms; a timer started at
    // 0 ms would render on every pass of the event loop, so 1 ms.
    timerInterval = std::max(interval, 1);
    frameTimer->start(timerInterval);
  }
}

// Width and height are the client area, while X and Y come from frameGeometry, the outer corner
// that includes the window decorations.
void qtAnimationPreviewWindow::saveGeometry(Preferences& preferences) const {
  preferences.setInt("PreviewWindowWidth", width(), false);
  preferences.setInt("PreviewWindowHeight", height(), false);
  const QRect frame = frameGeometry();
  preferences.setInt("PreviewWindowX", frame.x(), false);
  preferences.setInt("PreviewWindowY", frame.y(), false);
}

// Fits the picture's aspect into the area between the side margins and above the button bar.
// Example: a 200x100 picture in a 420x340 window gives an area of 400x290. The aspect 2 exceeds
// 400/290, so the width binds and the size is 400 x 200.5; the +0.5 makes the later truncation
// round.
QSizeF qtAnimationPreviewWindow::fillSize() const {
  const double aspect =
      static_cast<double>(displayImage.width()) / static_cast<double>(displayImage.height());
  const double areaWidth = width() - 2 * margin;
  const double areaHeight = height() - buttonBarHeight - margin;
  if (aspect > areaWidth / areaHeight) return QSizeF(areaWidth, areaWidth / aspect + 0.5);
  return QSizeF(aspect * areaHeight + 0.5, areaHeight);
}

QRectF qtAnimationPreviewWindow::imageRect() const {
  const int W = width();
  const int H = height();
  const int w0 = displayImage.width();
  const int h0 = displayImage.height();
  // With margin 10 and bar 40, the lift is -15: the picture is centred 15 px higher so it sits in
  // the space above the buttons.
  const double lift = (margin - buttonBarHeight) * 0.5;
  double x, y, w, h;
  // Free zoom scales the source size by zoomFactor; size and position are truncated to whole
  // pixels.
  if (zoomFactor > 0.0f) {
    const double zw = static_cast<double>(zoomFactor) * w0;
    const double zh = static_cast<double>(zoomFactor) * h0;
    w = std::trunc(zw);
    h = std::trunc(zh);
    x = std::trunc((W - zw) * 0.5);
    y = std::trunc(lift + (H - zh) * 0.5);
  } else if (displayMode == 1 || displayMode == 2) {
    // 1X and 2X use an exact integer multiple of the picture size; the integer division centres it
    // horizontally.
    const int sw = displayMode * w0;
    const int sh = displayMode * h0;
    w = sw;
    h = sh;
    x = (W - sw) / 2;
    y = std::trunc(lift + (H - sh) / 2);
  } else {
    const QSizeF fitted = fillSize();
    x = std::trunc((W - fitted.width()) * 0.5);
    y = std::trunc(lift + (H - fitted.height()) * 0.5);
    w = std::trunc(fitted.width());
    h = std::trunc(fitted.height());
  }
  // The pan offset is added last, so it moves the picture the same way in every mode.
  return QRectF(x + panOffset.x(), y + panOffset.y(), w, h);
}

void qtAnimationPreviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const LxRGBColor background = documents ? documents->backgroundColor : LxRGBColor();
  // The workspace colour goes through the same display conversion as the frames, via a one-pixel
  // image, so the backdrop matches the picture.
  IntImage colour(1, 1, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  uint8_t* sample = colour.data;
  sample[0] = qb::storeByte(background.r);
  sample[1] = qb::storeByte(background.g);
  sample[2] = qb::storeByte(background.b);
  sample[3] = 255;
  convertImageToDisplay(colour, colorProfile);
  painter.fillRect(rect(), QColor(sample[0], sample[1], sample[2]));
  // Before antialiasing and without smoothing: pixel art scales with hard edges.
  if (documents && documents->currentDocument()) {
    painter.drawImage(imageRect(), displayImage, QRectF(displayImage.rect()));
  }

  const QFontMetrics metrics(painter.font());
  painter.setRenderHint(QPainter::Antialiasing);
  // The rectangles are rebuilt on every paint; mousePressEvent tests clicks against these.
  buttonRects.clear();
  int x = margin;
  for (int i = 0; i < 4; ++i) {
    const QString label = QString::fromLatin1(kButtonLabels[i]);
    const QRect bounds = metrics.boundingRect(label);
    // Each button is the label's width plus 6 px padding on each side plus 2, and the label's
    // height plus 4 px above and below. The buttons sit bottom-aligned, margin px above the
    // window's bottom, 5 px apart.
    const int w = bounds.width() + 2 * labelInsetX + 2;
    const int h = bounds.height() + 2 * labelInsetY;
    const QRect button(x, height() - margin - h, w, h);
    buttonRects.add(button);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 75));
    painter.drawRoundedRect(button, 4, 4);
    // "Play" lights while playing. A mode button lights only when there is no free zoom and
    // displayMode equals its index.
    const bool active = i == 0 ? playing : zoomFactor == 0.0f && displayMode == i;
    painter.setPen(QColor(255, 255, 255, active ? 255 : 127));
    painter.drawText(QRect(x + labelInsetX, button.y() + labelInsetY, bounds.width() + 2,
                           bounds.height()),
                     0, label);
    x += w + buttonSpacing;
  }
}

void qtAnimationPreviewWindow::mousePressEvent(QMouseEvent* event) {
  lastMousePos = event->localPos();
  const QPoint point = event->localPos().toPoint();
  // The button index doubles as the display mode (1 "1X", 2 "2X", 3 "Fill"). Choosing a mode
  // discards the free zoom and the pan.
  for (int i = 0; i < buttonRects.count; ++i) {
    if (!buttonRects[i].contains(point)) continue;
    if (i == 0) {
      playing = !playing;
    } else {
      displayMode = i;
      zoomFactor = 0.0f;
      panOffset = QPointF(0.0, 0.0);
    }
    update();
    break;
  }
}

void qtAnimationPreviewWindow::mouseMoveEvent(QMouseEvent* event) {
  // Panning happens only while the left button alone is held.
  if (event->buttons() != Qt::LeftButton) return;
  panOffset += event->localPos() - lastMousePos;
  lastMousePos = event->localPos();
  update();
}

void qtAnimationPreviewWindow::wheelEvent(QWheelEvent* event) {
  // pixelDelta comes from touchpads and is 0 for a wheel mouse; angleDelta is then used. One wheel
  // notch of 120 scales the zoom by 1 + 120 * 0.0007 = 1.084.
  double d = event->pixelDelta().y();
  if (d == 0.0) d = event->angleDelta().y();
  // Entering free zoom starts from the current mode's scale (1, 2, or the Fill width ratio), so
  // the picture does not jump on the first notch.
  if (zoomFactor == 0.0f) {
    if (displayMode == 1) {
      zoomFactor = 1.0f;
    } else if (displayMode == 2) {
      zoomFactor = 2.0f;
    } else {
      zoomFactor = static_cast<float>(fillSize().width() / displayImage.width());
    }
  }
  const QPointF pointer = event->position();
  const QRectF before = imageRect();
  // place is the pointer's fractional position inside the picture, for example (0.25, 0.5). After
  // the zoom, the pan is shifted so the same fraction lies under the pointer again.
  const QPointF place(before.width() > 0.0 ? (pointer.x() - before.x()) / before.width() : 0.0,
                      before.height() > 0.0 ? (pointer.y() - before.y()) / before.height() : 0.0);
  const double scaled = static_cast<double>(zoomFactor) * (1.0 + d * 0.0007);
  zoomFactor = static_cast<float>(
      std::min(std::max(scaled, static_cast<double>(minZoomFactor)),
               static_cast<double>(maxZoomFactor)));
  const QRectF after = imageRect();
  panOffset += pointer - (after.topLeft() + QPointF(place.x() * after.width(),
                                                    place.y() * after.height()));
  update();
}

// Space toggles play and pause; every other key is ignored and passed on.
void qtAnimationPreviewWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    playing = !playing;
    update();
    event->accept();
    return;
  }
  // Not the dialog's own handling: Escape must not close the window.
  event->ignore();
}
