/*
 * Drives a qtColorDropper by setting its screenImage directly and calling updateAt, then reads
 * back the magnifier pixmap, its position and the RGB readout label. The tests cover a 30 x 30
 * magnifier centred on the cursor with a white frame and 10-pixel blocks per source pixel. They
 * also cover a fill colour past the image edges and a readout under the magnifier that keeps the
 * captured colour when the magnifier is colour-managed. Off the image, the readout must hide
 * without any Qt warning.
 */
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/widgets/qtColorDropper.h"
#include "platform/DisplayProfile.h"

namespace {

// A 40 x 30 image whose pixels all differ: (x * 6, y * 8, 100).
QImage gradientImage() {
  QImage image(40, 30, QImage::Format_ARGB32);
  for (int y = 0; y < 30; ++y) {
    // The largest values are 39 * 6 = 234 and 29 * 8 = 232, so nothing clips and each colour names
    // one source pixel.
    for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgb(x * 6, y * 8, 100));
  }
  return image;
}

QImage shown(const qtColorDropper& dropper) { return dropper.magnifier->pixmap()->toImage(); }

std::vector<std::string> warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
  // Debug output is allowed; warnings and worse are kept so the last test can require that none
  // were emitted.
  if (type != QtDebugMsg) warnings.push_back(text.toStdString());
}

}  // namespace

TEST(ColorDropper, UniformAreaInAWhiteFrame) {
  qtColorDropper dropper(nullptr);
  EXPECT_TRUE(dropper.isHidden());
  EXPECT_TRUE(dropper.hasMouseTracking());
  EXPECT_TRUE(dropper.magnifier->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(dropper.readout->testAttribute(Qt::WA_TransparentForMouseEvents));
  dropper.screenImage = QImage(50, 50, QImage::Format_ARGB32);
  dropper.screenImage.fill(qRgb(255, 208, 0));
  dropper.updateAt(QPoint(25, 20));

  const QImage magnified = shown(dropper);
  ASSERT_EQ(magnified.size(), QSize(30, 30));
  // Rows and columns 0 and 29 are the white frame, so the checked interior starts at 2.
  for (int y = 2; y < 28; ++y) {
    for (int x = 2; x < 28; ++x) ASSERT_EQ(magnified.pixel(x, y), qRgb(255, 208, 0)) << x << "," << y;
  }
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(magnified.pixel(i, 0), qRgb(255, 255, 255));
    EXPECT_EQ(magnified.pixel(0, i), qRgb(255, 255, 255));
    EXPECT_EQ(magnified.pixel(29, i), qRgb(255, 255, 255));
    EXPECT_EQ(magnified.pixel(i, 29), qRgb(255, 255, 255));
  }
  EXPECT_EQ(dropper.readout->text(), "RGB: 255 208 0");
  // The magnifier is centred on the cursor: 25 - 15 = 10 and 20 - 15 = 5.
  EXPECT_EQ(dropper.magnifier->geometry(), QRect(10, 5, 30, 30));
  // The readout is centred horizontally under the magnifier, 4 pixels below its bottom edge (5 +
  // 30 = 35, so y 39).
  EXPECT_EQ(dropper.readout->pos(), QPoint(10 + (30 - dropper.readout->width()) / 2, 39));
  EXPECT_FALSE(dropper.readout->isHidden());
}

// Each source pixel is a 10 x 10 block; outside the image the fill shows.
TEST(ColorDropper, BlocksCornerAndOnePixelMoves) {
  qtColorDropper dropper(nullptr);
  dropper.screenImage = gradientImage();
  dropper.updateAt(QPoint(0, 0));
  QImage magnified = shown(dropper);
  // The centre block shows source (0, 0) and the lower-right block shows source (1, 1); the blocks
  // above and left lie outside the image.
  EXPECT_EQ(magnified.pixel(15, 15), qRgb(0, 0, 100));
  EXPECT_EQ(magnified.pixel(25, 25), qRgb(6, 8, 100));
  EXPECT_EQ(magnified.pixel(5, 5), qtColorDropper::kOutsideFill);
  EXPECT_EQ(magnified.pixel(25, 5), qtColorDropper::kOutsideFill);
  EXPECT_EQ(dropper.readout->text(), "RGB: 0 0 100");
  // 0 - 15 = -15 on both axes, so the magnifier is not clamped to stay in view.
  EXPECT_EQ(dropper.magnifier->pos(), QPoint(-15, -15));

  dropper.updateAt(QPoint(10, 10));
  const QImage before = shown(dropper);
  const QPoint readoutBefore = dropper.readout->pos();
  dropper.updateAt(QPoint(11, 10));
  const QImage after = shown(dropper);
  // Moving one pixel right shifts the content one 10-pixel block left.
  for (int y = 3; y < 27; ++y) {
    for (int x = 3; x < 17; ++x) EXPECT_EQ(after.pixel(x, y), before.pixel(x + 10, y));
  }
  // The block right of centre is source (12, 10): 12 * 6 = 72 and 10 * 8 = 80.
  EXPECT_EQ(after.pixel(25, 15), qRgb(12 * 6, 80, 100));
  EXPECT_EQ(dropper.magnifier->pos(), QPoint(-4, -5));
  EXPECT_EQ(dropper.readout->pos(), readoutBefore + QPoint(1, 0));
  EXPECT_EQ(dropper.readout->text(), "RGB: 66 80 100");
}

TEST(ColorDropper, ConvertedForTheDisplayButReadOutAsCaptured) {
  const std::vector<uint8_t> adobe = getAdobeRGBProfileData();
  // Droppers built after this see the Adobe RGB profile as the display profile; the provider is
  // cleared at the end.
  qb::setDisplayProfileProvider([adobe] { return adobe; });
  qtColorDropper unmanaged(nullptr);
  qtColorDropper managed(nullptr);
  managed.colorProfile.setColorProfile(3);
  ASSERT_TRUE(managed.colorProfile.isValid());
  for (qtColorDropper* d : {&unmanaged, &managed}) {
    d->screenImage = gradientImage();
    // 20 * 6 = 120 and 12 * 8 = 96: both droppers report the captured values.
    d->updateAt(QPoint(20, 12));
    EXPECT_EQ(d->readout->text(), "RGB: 120 96 100");
  }
  EXPECT_EQ(shown(unmanaged).pixel(15, 15), qRgb(120, 96, 100));
  const QRgb converted = shown(managed).pixel(15, 15);
  // Only the managed dropper converts the magnified pixels, and the converted colour stays opaque.
  EXPECT_NE(converted, qRgb(120, 96, 100));
  EXPECT_EQ(qAlpha(converted), 255);
  qb::setDisplayProfileProvider({});
}

TEST(ColorDropper, OutsideTheImageHidesTheReadoutWithoutWarnings) {
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
  qtColorDropper dropper(nullptr);
  dropper.screenImage = gradientImage();
  // Each point lies just past the left, right, bottom or top-left edge of the 40 x 30 image.
  for (QPoint at : {QPoint(-5, 4), QPoint(40, 0), QPoint(3, 30), QPoint(-1, -1)}) {
    dropper.updateAt(at);
    EXPECT_TRUE(dropper.readout->isHidden()) << at.x() << "," << at.y();
  }
  EXPECT_EQ(shown(dropper).pixel(25, 25), qRgb(0, 0, 100));  // (-1, -1) next to the corner
  dropper.updateAt(QPoint(39, 29));
  EXPECT_FALSE(dropper.readout->isHidden());
  // An empty capture acts as all outside: the readout hides and the centre block shows the fill.
  dropper.screenImage = QImage();
  dropper.updateAt(QPoint(0, 0));
  EXPECT_TRUE(dropper.readout->isHidden());
  EXPECT_EQ(shown(dropper).pixel(15, 15), qtColorDropper::kOutsideFill);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}
