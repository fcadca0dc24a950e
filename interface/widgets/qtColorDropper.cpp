/*
 * Builds the picking magnifier out of two child labels. On each updateAt it fills a 30 x 30 pixmap
 * with kOutsideFill and draws the 3 x 3 pixels around the position onto it at ten times their
 * size. It passes the result through colorProfile, frames it in white and centres it on the
 * position. The label below it shows the unconverted pixel, or is hidden when the position lies
 * outside screenImage.
 */
#include "interface/widgets/qtColorDropper.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "std_core/IntImage.h"

// Both labels let mouse events through, so the moves under the magnifier still reach this widget,
// which tracks the mouse without a pressed button; it stays hidden until its owner shows it.
qtColorDropper::qtColorDropper(QWidget* parent) : QWidget(parent) {
  magnifier = new QLabel(this);
  magnifier->setAttribute(Qt::WA_TransparentForMouseEvents);
  readout = new QLabel(this);
  readout->setAttribute(Qt::WA_TransparentForMouseEvents);
  setMouseTracking(true);
  hide();
}

void qtColorDropper::updateAt(QPoint position) {
  constexpr int kSide = 30;
  QPixmap enlarged(kSide, kSide);
  // Filled first, so any part of the 3 x 3 square that drawImage clips away keeps this grey.
  enlarged.fill(QColor::fromRgba(kOutsideFill));
  {
    // Each source pixel becomes a 10 x 10 block; blocks outside the image
    // keep the fill, as the painter clips source and target together.
    QPainter painter(&enlarged);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, kSide, kSide), screenImage,
                      QRect(position - QPoint(1, 1), QSize(3, 3)));
  }

  IntImage pixels(kSide, kSide, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  copyFromQImage(pixels, enlarged.toImage());
  convertImageToDisplay(pixels, colorProfile);
  // The conversion works on a copy; setting every alpha to 255 makes scratchImage opaque, so
  // drawing it next covers the whole enlargement.
  for (int i = 0; i < kSide * kSide; ++i) pixels.data[4 * i + 3] = 255;
  copyToQImage(scratchImage, pixels);
  {
    QPainter painter(&enlarged);
    painter.drawImage(QRect(0, 0, kSide, kSide), scratchImage);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, kSide, kSide);
  }
  magnifier->setPixmap(enlarged);
  magnifier->resize(enlarged.size());
  // Centres the 30 x 30 magnifier on the position: for (100, 50) its corner goes to (85, 35).
  magnifier->move(position - QPoint(kSide / 2, kSide / 2));

  // The read-out shows the captured values, before any conversion.
  if (screenImage.rect().contains(position)) {
    const QRgb picked = screenImage.pixel(position);
    readout->setText(QStringLiteral("RGB: %1 %2 %3")
                         .arg(qRed(picked))
                         .arg(qGreen(picked))
                         .arg(qBlue(picked)));
    readout->adjustSize();
    // Centred horizontally under the magnifier, 4 pixels below its bottom edge.
    readout->move(magnifier->x() + (magnifier->width() - readout->width()) / 2,
                  magnifier->y() + magnifier->height() + 4);
    readout->raise();
    readout->show();
  } else {
    readout->hide();
  }
}
