/*
 * Drives the image button from mouse events. A press sets `down` by mode, adjusts the other
 * members of `group` and starts the long-press timer, whose timeout shows every pop-up under the
 * button. A release stops the timer and hides the pop-ups; if it lands on a visible pop-up, this
 * button takes that pop-up's images and id. A release also lets a push button go up. Painting
 * picks the down image only while the button is down and enabled.
 */
#include "interface/widgets/qtImageButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <utility>

namespace {

// The on-screen size of an image: half its pixels for high-DPI images, truncated.
QSize shownSize(const QImage& image, bool highDPI) {
  const int div = highDPI ? 2 : 1;
  return QSize(image.width() / div, image.height() / div);
}

}  // namespace

qtImageButton::qtImageButton(QWidget* parent, const QString& upImagePath,
                             const QString& downImagePath, bool highDPI, int mode)
    : QWidget(parent),
      highDPI(highDPI),
      upImage(new QImage(upImagePath)),
      downImage(new QImage(downImagePath)),
      mode(mode) {
  const int div = highDPI ? 2 : 1;
  // The size is the larger image in each dimension, halved for high-DPI images, so that either
  // image fits. For example, 60 x 40 and 64 x 40 high-DPI images give 32 x 20.
  setFixedSize(std::max(upImage->width(), downImage->width()) / div,
               std::max(upImage->height(), downImage->height()) / div);
  longPressTimer.setSingleShot(true);
  connect(&longPressTimer, &QTimer::timeout, this, &qtImageButton::longPressed);
}

qtImageButton::~qtImageButton() {
  if (ownsImages) {
    delete upImage;
    delete downImage;
  }
}

void qtImageButton::setGroupDown(int value) {
  for (int i = 0; i < group.count; ++i) {
    qtImageButton* member = group.data[i];
    if (member == this) continue;
    member->down = value;
    member->update();
  }
}

void qtImageButton::markDown() {
  down = 1;
  update();
  setGroupDown(0);
}

void qtImageButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  rightButtonPressed = event->button() == Qt::RightButton ? 1 : 0;
  // Restarted on every press and stopped on release, so the pop-ups appear only after the button
  // has been held for kLongPressMs.
  longPressTimer.start(kLongPressMs);
  pressPosition = event->localPos();

  bool clicked = false;
  switch (mode) {
    case 1: {  // toggle: the others take the state this button had
      // Example: a button at 0 goes to 1 and every other member goes to 0; a button at 1 goes to 0
      // and the others go to 1.
      const int before = down;
      down = down ? 0 : 1;
      setGroupDown(before);
      clicked = true;
      break;
    }
    case 2:  // radio
      // Pressing a radio button that is already down changes nothing and reports no click, but
      // buttonPressed is still emitted.
      if (down != 1) {
        down = 1;
        setGroupDown(0);
        clicked = true;
      }
      break;
    default:  // push
      down = 1;
      setGroupDown(0);
      // Without clickOnPress, a push button's click is reported by mouseReleaseEvent instead.
      clicked = clickOnPress;
      break;
  }
  if (clicked) emit buttonClicked();
  update();
  emit buttonPressed();
}

void qtImageButton::swapWith(qtImageButton* popup) {
  std::swap(upImage, popup->upImage);
  std::swap(downImage, popup->downImage);
  std::swap(ownsImages, popup->ownsImages);
  std::swap(buttonId, popup->buttonId);
}

void qtImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled()) return;
  emit buttonReleased();
  longPressTimer.stop();

  const QPoint globalPoint = event->globalPos();
  bool chosePopup = false;
  // Every pop-up is hidden. The release point is compared in global coordinates, because the
  // pop-ups are separate windows; each visible pop-up under it swaps with this button and adds a
  // click.
  for (int i = 0; i < popups.count; ++i) {
    qtImageButton* popup = popups.data[i];
    if (!popup->isVisible()) continue;
    const QRect onScreen(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    if (onScreen.contains(globalPoint)) {
      swapWith(popup);
      update();
      chosePopup = true;
      emit buttonClicked();
    }
    popup->hide();
  }

  // Toggle and radio buttons keep their state. A push button goes up, and clicks here only when it
  // did not already click on press, no pop-up was chosen and the release lies inside the button.
  if (mode != 1 && mode != 2) {
    down = 0;
    if (!clickOnPress && !chosePopup && rect().contains(event->pos())) emit buttonClicked();
  }
  update();
}

void qtImageButton::longPressed() {
  // The button's bottom-left corner on screen; every pop-up is moved to this same point.
  const QPoint corner = mapToGlobal(QPoint(0, height()));
  for (int i = 0; i < popups.count; ++i) {
    qtImageButton* popup = popups.data[i];
    popup->move(corner);
    popup->show();
    popup->raise();
  }
}

void qtImageButton::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  if (!isEnabled()) painter.setOpacity(0.3);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  // A disabled button always shows its up image, drawn at 0.3 opacity.
  const QImage* image = (down == 1 && isEnabled()) ? downImage : upImage;
  // Drawn from the top-left corner at the image's own shown size, with the overlay stretched to
  // that same rectangle.
  const QRect target(QPoint(0, 0), shownSize(*image, highDPI));
  painter.drawImage(target, *image);
  if (overlayImage) painter.drawImage(target, *overlayImage);

  if (!caption.isEmpty()) {
    // The caption is centred in the whole widget, moved by captionOffset.
    painter.drawText(rect().translated(captionOffset), Qt::AlignCenter, caption);
  }
}

qtImageButton* createTextButton(QWidget* parent, const QString& label) {
  // A high-DPI push button; clickOnPress keeps its default, so it clicks on release.
  auto* button = new qtImageButton(parent, QStringLiteral(":/img/text_button_bg_up.png"),
                                   QStringLiteral(":/img/text_button_bg_down.png"), true, 0);
  button->caption = label;
  button->captionOffset = QPoint(0, 0);
  return button;
}
