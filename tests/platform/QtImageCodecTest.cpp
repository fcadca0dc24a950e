/*
 * Tests saveImageFile and loadImageFile by writing files and reading them back twice: through the
 * program's loader and through Qt's own QImageReader, so each check sees what is really on disk.
 * The helpers carry pixels between the two: qtRead reads a file as Qt sees it, pixelOf packs one
 * 8-bit pixel as a QRgb, and fromQImage builds an 8-bit IntImage from a picture's straight ARGB.
 * The cases cover exact straight alpha, 16 bits only on request, grey and palette files, the eight
 * orientations, embedded profiles, PNG size, JPEG flattening, an image left unchanged by saving,
 * and refusals that leave no file or leave the target untouched.
 */
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFileInfo>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <QVector>

#include <cstdlib>
#include <string>
#include <vector>

#include "std_core/ColorProfileManager.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "support/ImageTestSupport.h"
#include "support/TempFolder.h"

using namespace qbtest;

namespace {

QString qpath(const std::string& path) { return QString::fromStdString(path); }

// The picture as Qt itself reads it, for checking what is in a file.
QImage qtRead(const std::string& path, bool autoTransform = false) {
  QImageReader reader(qpath(path));
  // With autoTransform off, the picture comes back in stored order and any orientation tag is
  // ignored; the orientation test passes true to get Qt's own reading of the tag.
  reader.setAutoTransform(autoTransform);
  return reader.read();
}

// Pixel (x, y) of an 8-bit RGBA or RGB image as 32-bit ARGB, as QImage gives it.
QRgb pixelOf(const IntImage& image, int x, int y) {
  const uint8_t* p = image.data + image.sampleOffset(x, y);
  // Three-channel images get alpha 255, so RGB and RGBA images compare alike against Qt's opaque
  // pixels.
  return qRgba(p[0], p[1], p[2], image.channels == 4 ? p[3] : 255);
}

// An 8-bit image with the picture's straight ARGB pixels.
IntImage fromQImage(const QImage& picture, int format) {
  // ARGB32 rather than the premultiplied format keeps colour exact under partial alpha; grey and
  // indexed pictures expand to RGB, with alpha taken from the colour table.
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  IntImage image(argb.width(), argb.height(), format, D8);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb c = argb.pixel(x, y);
      const uint8_t rgba[4] = {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)),
                               uint8_t(qAlpha(c))};
      image.setPixel(x, y, rgba);
    }
  return image;
}

}  // namespace

TEST(QtImageFile, PngKeepsStraightAlphaExactly) {
  TempFolder folder;
  const std::string path = folder.path("sprite.png");
  // Every alpha from 0 to 255 occurs, with colour that premultiplying would lose.
  const IntImage image = patternImage(64, 16, RGBA, D8);
  ASSERT_TRUE(saveImageFile(path, &image, nullptr, 93));

  // Converting to ARGB32 gives straight values whatever format Qt read, matching pixelOf's
  // unpremultiplied samples.
  const QImage inFile = qtRead(path).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      ASSERT_EQ(inFile.pixel(x, y), pixelOf(image, x, y)) << x << "," << y;

  IntImage loaded;
  ASSERT_TRUE(loadImageFile(path, &loaded));
  EXPECT_TRUE(sameImage(loaded, image));
}

TEST(QtImageFile, SixteenBitsOnlyWhenTheOptionsAskForThem) {
  TempFolder folder;
  // The last member is the requested bits per sample: 16 here and 8 below, with metadata, name and
  // profile left empty.
  const ImageSaveOptions sixteen{{}, "", {}, 16};
  const ImageSaveOptions eight{{}, "", {}, 8};
  for (const char* type : {"png", "tif"}) {
    for (int format : {RGBA, RGB}) {
      SCOPED_TRACE(testing::Message() << type << " format " << format);
      // Every type and format reuses one path, so each save overwrites the previous file.
      const std::string path = folder.path(std::string("deep.") + type);
      // Opaque pixels so that the TIFF reader's premultiplying changes nothing.
      IntImage image = patternImage(40, 30, format, D16);
      if (format == RGBA)
        for (int i = 3; i < 40 * 30 * 4; i += 4) image.data16()[i] = 65535;

      ASSERT_TRUE(saveImageFile(path, &image, &sixteen, 100));
      IntImage loaded;
      ASSERT_TRUE(loadImageFile(path, &loaded));
      EXPECT_TRUE(sameImage(loaded, image));

      // Without options, or with 8 bits, the file holds the high bytes.
      IntImage expected(40, 30, format, D8);
      expected.copyFrom(image, false, false);
      // A null options pointer and the eight-bit options must both produce the narrowed copy.
      for (const ImageSaveOptions* options : {static_cast<const ImageSaveOptions*>(nullptr), &eight}) {
        ASSERT_TRUE(saveImageFile(path, &image, options, 100));
        ASSERT_TRUE(loadImageFile(path, &loaded));
        EXPECT_TRUE(sameImage(loaded, expected));
      }
    }
  }
}

TEST(QtImageFile, TiffWithPartialAlphaLoadsExactly) {
  TempFolder folder;
  const std::string path = folder.path("layer.tif");
  IntImage image = patternImage(32, 8, RGBA, D8);
  // Maps each alpha into 64..255, partial but never zero, so no colour hides behind full
  // transparency; for example 200 becomes 64 + 200 % 192 = 72.
  for (int i = 3; i < 32 * 8 * 4; i += 4) image.data[i] = uint8_t(64 + image.data[i] % 192);
  ASSERT_TRUE(saveImageFile(path, &image, nullptr, 100));
  // Stored as unassociated alpha and read back as stored.
  IntImage loaded;
  ASSERT_TRUE(loadImageFile(path, &loaded));
  EXPECT_TRUE(sameImage(loaded, image));
}

TEST(QtImageFile, GreyAndPaletteFilesLoadAsRgbUnlessTheyCarryTransparency) {
  TempFolder folder;
  QImage grey(7, 3, QImage::Format_Grayscale8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) grey.scanLine(y)[x] = uchar(x * 37 + y * 11);

  // Three opaque entries; the clear copy makes entry 1 fully transparent, so pixels where (x + y)
  // % 3 == 1 are clear.
  const QVector<QRgb> opaqueColors = {qRgb(255, 0, 0), qRgb(10, 200, 30), qRgb(1, 2, 3)};
  QVector<QRgb> clearColors = opaqueColors;
  clearColors[1] = qRgba(0, 0, 0, 0);
  QImage palette(7, 3, QImage::Format_Indexed8);
  palette.setColorTable(opaqueColors);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) palette.setPixel(x, y, uint((x + y) % 3));
  QImage clearPalette = palette;
  clearPalette.setColorTable(clearColors);

  const struct {
    const char* name;
    QImage picture;
    QImage::Format inFile;
    int format;
  } cases[] = {
      {"grey.png", grey, QImage::Format_Grayscale8, RGB},
      {"palette.png", palette, QImage::Format_Indexed8, RGB},
      {"clear_palette.png", clearPalette, QImage::Format_Indexed8, RGBA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path(c.name);
    ASSERT_TRUE(QImageWriter(qpath(path)).write(c.picture));
    // Confirms the file really stores grey or indexed pixels, so the loader's conversion path runs
    // rather than a plain RGB read.
    ASSERT_EQ(qtRead(path).format(), c.inFile);
    // The target starts as a 1 x 1 16-bit RGBA image, so passing also shows that loading replaces
    // size, format and depth.
    IntImage loaded(1, 1, RGBA, D16);
    ASSERT_TRUE(loadImageFile(path, &loaded));
    EXPECT_TRUE(sameImage(loaded, fromQImage(c.picture, c.format)));
  }
  // The transparent entry really is transparent.
  IntImage loaded;
  ASSERT_TRUE(loadImageFile(folder.path("clear_palette.png"), &loaded));
  // Pixel (1, 0) uses entry (1 + 0) % 3 = 1, the clear one; (0, 0) uses entry 0, opaque red.
  EXPECT_EQ(qAlpha(pixelOf(loaded, 1, 0)), 0);
  EXPECT_EQ(qAlpha(pixelOf(loaded, 0, 0)), 255);
}

TEST(QtImageFile, EveryOrientationLoadsAsItShouldLook) {
  TempFolder folder;
  QImage stored(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) stored.setPixel(x, y, qRgb(x * 50, y * 100, 77));
  const QTransform quarter = QTransform().rotate(90);  // clockwise on screen
  using T = QImageIOHandler::Transformation;
  // The EXIF orientations 1 to 8, as Qt names them, and how each must look.
  const struct {
    int orientation;
    T transformation;
    QImage looks;
  } cases[] = {
      {1, QImageIOHandler::TransformationNone, stored},
      {2, QImageIOHandler::TransformationMirror, stored.mirrored(true, false)},
      {3, QImageIOHandler::TransformationRotate180, stored.mirrored(true, true)},
      {4, QImageIOHandler::TransformationFlip, stored.mirrored(false, true)},
      {5, QImageIOHandler::TransformationFlipAndRotate90,
       stored.transformed(quarter).mirrored(true, false)},
      {6, QImageIOHandler::TransformationRotate90, stored.transformed(quarter)},
      {7, QImageIOHandler::TransformationMirrorAndRotate90,
       stored.transformed(quarter).mirrored(false, true)},
      {8, QImageIOHandler::TransformationRotate270, stored.transformed(quarter.inverted())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
    const std::string path = folder.path("turned.tif");
    // The writer stores the pixels untransformed with an orientation tag, which the size check
    // below confirms.
    QImageWriter writer(qpath(path), "tif");
    writer.setTransformation(c.transformation);
    ASSERT_TRUE(writer.write(stored));
    ASSERT_EQ(qtRead(path).size(), stored.size());  // stored as is, with a tag

    IntImage loaded;
    ASSERT_TRUE(loadImageFile(path, &loaded));
    // Orientations 5 to 8 swap the sides, so for them the expected image is 3 wide and 5 high.
    const IntImage expected = fromQImage(c.looks, RGB);
    EXPECT_TRUE(sameImage(loaded, expected));
    // Qt's own reading of the tag agrees.
    EXPECT_TRUE(sameImage(fromQImage(qtRead(path, true), RGB), expected));
  }
}

TEST(QtImageFile, EmbeddedProfileReadsBackAsTheFilesColourSpace) {
  TempFolder folder;
  const IntImage image = patternImage(8, 8, RGB, D8);
  ImageSaveOptions adobe;
  adobe.iccProfile = getAdobeRGBProfileData();
  // Qt parses the same profile bytes, giving the colour space each tagged file must report.
  const QColorSpace expected = QColorSpace::fromIccProfile(
      QByteArray(reinterpret_cast<const char*>(adobe.iccProfile.data()), int(adobe.iccProfile.size())));
  ASSERT_TRUE(expected.isValid());
  ImageSaveOptions broken;
  // Five arbitrary bytes that Qt cannot parse as an ICC profile.
  broken.iccProfile = {1, 2, 3, 4, 5};
  for (const char* name : {"tagged.png", "tagged.jpg", "tagged.tif"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.path(name);
    ASSERT_TRUE(saveImageFile(path, &image, &adobe, 93));
    const QColorSpace inFile = qtRead(path).colorSpace();
    EXPECT_TRUE(inFile.isValid());
    EXPECT_EQ(inFile, expected);
    // A profile Qt cannot read leaves the file untagged.
    ASSERT_TRUE(saveImageFile(path, &image, &broken, 93));
    EXPECT_FALSE(qtRead(path).colorSpace().isValid());
  }
}

TEST(QtImageFile, PngStaysCompressedAtEveryQuality) {
  TempFolder folder;
  IntImage image(256, 256, RGBA, D8);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Smooth ramps, with blue in steps of 32, give a compressible picture; the size limit below
      // is an eighth of the raw 262144 bytes, 32768.
      const uint8_t rgba[4] = {uint8_t(x), uint8_t(y), uint8_t(x / 32 * 32), 255};
      image.setPixel(x, y, rgba);
    }
  // Both ends of the quality range and a middle value must all still give a compressed PNG.
  for (float quality : {93.0f, 100.0f, 0.0f}) {
    SCOPED_TRACE(quality);
    const std::string path = folder.path("swatch.png");
    ASSERT_TRUE(saveImageFile(path, &image, nullptr, quality));
    EXPECT_LT(QFileInfo(qpath(path)).size(), 256 * 256 * 4 / 8);
  }
}

TEST(QtImageFile, JpegHoldsColourPremultipliedByAlpha) {
  TempFolder folder;
  const std::string path = folder.path("export.jpg");
  // Expected channels, using integer division: 200*128/255 = 100, 100*128/255 = 50, 40*128/255 =
  // 20.
  const int r = 200, g = 100, b = 40, a = 128;
  IntImage image(16, 16, RGBA, D8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t rgba[4] = {r, g, b, a};
      image.setPixel(x, y, rgba);
    }
  ASSERT_TRUE(saveImageFile(path, &image, nullptr, 100));
  IntImage loaded;
  ASSERT_TRUE(loadImageFile(path, &loaded));
  // JPEG keeps no alpha, so the loaded image has only three channels.
  ASSERT_EQ(loaded.pixelFormat, RGB);
  // Over black: c x a / 255, give or take JPEG's rounding.
  const QRgb c = pixelOf(loaded, 8, 8);
  EXPECT_NEAR(qRed(c), r * a / 255, 3);
  EXPECT_NEAR(qGreen(c), g * a / 255, 3);
  EXPECT_NEAR(qBlue(c), b * a / 255, 3);
}

TEST(QtImageFile, SavingNeverChangesTheImage) {
  TempFolder folder;
  // Metadata, a profile and 16 bits make the fullest save path run, followed by a plain save with
  // no options.
  const ImageSaveOptions sixteen{{{"Software", "test"}}, "sRGB", getSRGBProfileData(), 16};
  for (int format : {RGBA, RGB, MONO}) {
    for (int depth : {D8, D16}) {
      for (const char* name : {"a.png", "a.jpg", "a.tif", "a.bmp", "a.webp"}) {
        SCOPED_TRACE(testing::Message() << name << " format " << format << " depth " << depth);
        const IntImage original = patternImage(9, 7, format, depth);
        // The call gets a non-const copy; comparing it with original afterwards shows neither save
        // altered it.
        IntImage image = original;
        ASSERT_TRUE(saveImageFile(folder.path(name), &image, &sixteen, 93));
        ASSERT_TRUE(saveImageFile(folder.path(name), &image, nullptr, 93));
        EXPECT_TRUE(sameImage(image, original));
        IntImage loaded;
        // Only the size is checked, since JPEG is lossy and some types narrow the depth.
        EXPECT_TRUE(loadImageFile(folder.path(name), &loaded));
        EXPECT_EQ(loaded.width, 9);
        EXPECT_EQ(loaded.height, 7);
      }
    }
  }
}

TEST(QtImageFile, UnknownTypesAndEmptyImagesFailWithoutAFile) {
  TempFolder folder;
  const IntImage image = patternImage(4, 4, RGBA, D8);
  // An unknown extension, no extension and a trailing dot give no file type, and no file may be
  // left behind.
  for (const char* name : {"a.qqq", "a.kfiz", "no_extension", "trailing_dot."}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(saveImageFile(folder.path(name), &image, nullptr, 93));
    EXPECT_FALSE(QFileInfo::exists(qpath(folder.path(name))));
  }
  const IntImage empty;
  EXPECT_FALSE(saveImageFile(folder.path("empty.png"), &empty, nullptr, 93));

  // The known contents let the final check show that both failed loads leave the target unchanged.
  IntImage untouched = patternImage(2, 2, RGB, D8);
  EXPECT_FALSE(loadImageFile(folder.path("missing.png"), &untouched));
  // Begins like a PNG signature but stops after seven bytes, so decoding must fail.
  writeFileBytes(folder.path("junk.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
  EXPECT_FALSE(loadImageFile(folder.path("junk.png"), &untouched));
  EXPECT_TRUE(sameImage(untouched, patternImage(2, 2, RGB, D8)));
}

TEST(QtImageFile, PictureOverTheSizeLimitIsRefusedBeforeDecoding) {
  TempFolder folder;
  const std::string path = folder.path("huge.png");
  // 16385 squared is just over the limit, yet as a bilevel PNG of one colour
  // the file is small. Decoding it would take about 800 MB as 8-bit RGB.
  static_assert(!imageSizeAllowed(16385, 16385), "the picture must be over the limit");
  {
    // A one-bit-per-pixel picture needs about 33 MB in memory, and a single-colour fill writes a
    // small file.
    QImage huge(16385, 16385, QImage::Format_Mono);
    ASSERT_FALSE(huge.isNull());
    huge.fill(0);
    ASSERT_TRUE(QImageWriter(qpath(path)).write(huge));
  }
  IntImage image = patternImage(2, 2, RGBA, D8);
  // The refusal must come from the size limit, leaving the target's earlier contents in place.
  EXPECT_FALSE(loadImageFile(path, &image));
  EXPECT_TRUE(sameImage(image, patternImage(2, 2, RGBA, D8)));
}
