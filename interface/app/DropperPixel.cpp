#include "interface/app/DropperPixel.h"

#include <cmath>

QPoint dropperPixelPosition(QPointF position) {
  // floor(v + 0.5) rounds halves upward on both sides of 0 (-0.5 gives 0);
  // positions far outside any window are kept outside.
  const auto rounded = [](qreal v) {
    if (!std::isfinite(v)) return -1;
    const qreal r = std::floor(v + 0.5);
    if (r < -1.0e6) return -1000000;
    if (r > 1.0e6) return 1000000;
    return static_cast<int>(r);
  };
  return QPoint(rounded(position.x()), rounded(position.y()));
}

bool dropperColorAt(const QImage& image, QPointF position, LxRGBColor& color) {
  const QPoint pixel = dropperPixelPosition(position);
  if (!image.rect().contains(pixel)) return false;
  const QRgb value = image.pixel(pixel);
  color = LxRGBColor(float(qRed(value)), float(qGreen(value)), float(qBlue(value)), 255.0f);
  return true;
}
