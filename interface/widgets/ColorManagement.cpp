/*
 * Holds the shared colour manager and turns working-space colours into on-screen pixels, either
 * one colour converted through a manager or an image tinted with one colour while each pixel keeps
 * its own alpha.
 */
#include "interface/widgets/ColorManagement.h"

#include <QImage>

#include <cstdint>

#include "std_core/IntImage.h"
#include "std_core/StoreSample.h"

ColorProfileManager& globalColorProfileManager() {
  // Function-local static: built on the first call, then the same instance on every later call.
  static ColorProfileManager manager(0);
  return manager;
}

QRgb displayRgb(float r, float g, float b, const ColorProfileManager& manager) {
  uint8_t rgb[3] = {qb::storeByte(r), qb::storeByte(g), qb::storeByte(b)};
  const int id = manager.getProfileId();
  if (id != 0 && id != 2 && manager.isValid()) {
    IntImage pixel(1, 1, IntImage::INT_IMG_RGB, IntImage::INT_IMG_8);
    for (int i = 0; i < 3; ++i) pixel.data[i] = rgb[i];
    convertImageToDisplay(pixel, manager);
    for (int i = 0; i < 3; ++i) rgb[i] = pixel.data[i];
  }
  return qRgb(rgb[0], rgb[1], rgb[2]);
}

void tintImageKeepingAlpha(QImage& image, QRgb rgb) {
  if (image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
  // The mask keeps only red, green and blue, so the alpha of `rgb` never reaches the image.
  const uint32_t colour = rgb & 0x00FFFFFFu;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] = (row[x] & 0xFF000000u) | colour;
  }
}
