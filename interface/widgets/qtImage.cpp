/*
 * Loads the image from `path` at construction and sizes the widget to its shown size, halved and
 * truncated for high-DPI images. It then paints the image smoothly scaled into that rectangle.
 */
#include "interface/widgets/qtImage.h"

#include <QPainter>
#include <QRect>

qtImage::qtImage(QWidget* parent, const QString& path, bool highDPI)
    : QWidget(parent), highDPI(highDPI), image(new QImage(path)) {
  setStyleSheet(QStringLiteral("background:transparent;"));
  const int div = highDPI ? 2 : 1;
  resize(image->width() / div, image->height() / div);
}

qtImage::~qtImage() {
  // With ownsImage cleared, the image is left to whoever holds it.
  if (ownsImage) delete image;
}

void qtImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int div = highDPI ? 2 : 1;
  painter.drawImage(QRect(0, 0, image->width() / div, image->height() / div), *image);
}
