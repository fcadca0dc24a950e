#include "platform/QtImageCodec.h"

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/StringFunctions.h"

namespace {

// ---------------------------------------------------------------------------
// Reading

// The EXIF orientation (1 to 8) that Qt reports as a transformation.
int exifOrientation(QImageIOHandler::Transformations transformation) {
  switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
  }
}

// Where each stored pixel goes in the loaded image. Orientations 5 to 8 turn
// the picture a quarter clockwise (stored pixel (x, y) of a W x H picture to
// (H - 1 - y, x)); then 3, 4, 7 and 8 flip it top to bottom and 2, 3, 5 and 8
// left to right:
//   1 as stored, 2 mirrored, 3 half a turn, 4 upside down, 5 transposed,
//   6 a quarter clockwise, 7 a quarter clockwise and upside down,
//   8 a quarter counter-clockwise.
// The destination index is linear in x and y: origin + x stepX + y stepY.
struct Placement {
  int width, height;  // of the loaded image
  int64_t origin, stepX, stepY;
};

Placement placementFor(int orientation, int width, int height) {
  const bool turned = orientation >= 5;
  const bool flipRows = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
  const bool flipColumns =
      orientation == 2 || orientation == 3 || orientation == 5 || orientation == 8;
  const int outWidth = turned ? height : width;
  const int outHeight = turned ? width : height;
  const auto index = [&](int64_t x, int64_t y) {
    int64_t dx = turned ? height - 1 - y : x;
    int64_t dy = turned ? x : y;
    if (flipRows) dy = outHeight - 1 - dy;
    if (flipColumns) dx = outWidth - 1 - dx;
    return dy * outWidth + dx;
  };
  const int64_t origin = index(0, 0);
  return {outWidth, outHeight, origin, index(1, 0) - origin, index(0, 1) - origin};
}

// Premultiplied colour made straight: f = 1 / (A x (1/255)) in single
// precision and the colour becomes trunc(c x f). Alpha 0 leaves the colour as
// it is (0 in valid data); colour above alpha (invalid data) saturates.
inline uint8_t straightSample(uint8_t c, uint8_t a) {
  if (a == 0) return c;
  const float f = 1.0f / (float(a) * (1.0f / 255.0f));
  return uint8_t(std::min(float(c) * f, 255.0f));
}

// The same at 16 bits: f = 1 / (A x (1/65535)).
inline uint16_t straightSample(uint16_t c, uint16_t a) {
  if (a == 0) return c;
  const float f = 1.0f / (float(a) * (1.0f / 65535.0f));
  return uint16_t(std::min(float(c) * f, 65535.0f));
}

// How a decoded picture becomes an IntImage: the Qt format it is brought to
// first (whose samples are laid out R, G, B[, A or X]) and the image's shape.
struct Target {
  QImage::Format layout;
  int pixelFormat;
  int bitDepth;
  bool premultiplied;
};

bool chooseTarget(const QImage& picture, Target* target) {
  const bool alpha = picture.hasAlphaChannel();
  constexpr int kRgba = IntImage::INT_IMG_RGBA, kRgb = IntImage::INT_IMG_RGB;
  constexpr int k8 = IntImage::INT_IMG_8, k16 = IntImage::INT_IMG_16;
  switch (picture.format()) {
    case QImage::Format_Invalid:
      return false;
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
      *target = {QImage::Format_RGBA8888, kRgba, k8, false};
      return true;
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied:
      *target = {QImage::Format_RGBA8888_Premultiplied, kRgba, k8, true};
      return true;
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
      *target = {QImage::Format_RGB888, kRgb, k8, false};
      return true;
    case QImage::Format_RGBA64:
      *target = {QImage::Format_RGBA64, kRgba, k16, false};
      return true;
    case QImage::Format_RGBA64_Premultiplied:
      *target = {QImage::Format_RGBA64_Premultiplied, kRgba, k16, true};
      return true;
    case QImage::Format_RGBX64:
      *target = {QImage::Format_RGBX64, kRgb, k16, false};
      return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
      // Not an RGB model: flattened to opaque 8-bit RGB, except that a
      // transparent palette entry (most pixel-art PNGs) keeps its alpha.
      *target = alpha ? Target{QImage::Format_RGBA8888, kRgba, k8, false}
                      : Target{QImage::Format_RGB888, kRgb, k8, false};
      return true;
    default: {
      // Packed formats (RGB555, ARGB4444, the 10-bit ones and so on): Qt
      // converts them to 8 or 16 bits by their sample size.
      const bool deep = picture.pixelFormat().redSize() > 8;
      if (deep)
        *target = alpha ? Target{QImage::Format_RGBA64, kRgba, k16, false}
                        : Target{QImage::Format_RGBX64, kRgb, k16, false};
      else
        *target = alpha ? Target{QImage::Format_RGBA8888, kRgba, k8, false}
                        : Target{QImage::Format_RGB888, kRgb, k8, false};
      return true;
    }
  }
}

// Copies the picture's samples (InSamples per pixel in the picture, the first
// OutSamples of them kept) to their places in the image.
template <typename Sample, int InSamples, int OutSamples, bool Premultiplied>
void copyPicture(const QImage& picture, const Placement& place, Sample* out) {
  for (int y = 0; y < picture.height(); ++y) {
    const Sample* in = reinterpret_cast<const Sample*>(picture.constScanLine(y));
    int64_t index = place.origin + y * place.stepY;
    for (int x = 0; x < picture.width(); ++x, in += InSamples, index += place.stepX) {
      Sample* pixel = out + index * OutSamples;
      for (int k = 0; k < OutSamples; ++k) pixel[k] = in[k];
      if constexpr (Premultiplied) {
        for (int k = 0; k < 3; ++k) pixel[k] = straightSample(in[k], in[3]);
      }
    }
  }
}

void copyPicture(const QImage& picture, const Target& target, const Placement& place,
                 IntImage& image) {
  switch (target.layout) {
    case QImage::Format_RGBA8888:
      copyPicture<uint8_t, 4, 4, false>(picture, place, image.data);
      break;
    case QImage::Format_RGBA8888_Premultiplied:
      copyPicture<uint8_t, 4, 4, true>(picture, place, image.data);
      break;
    case QImage::Format_RGB888:
      copyPicture<uint8_t, 3, 3, false>(picture, place, image.data);
      break;
    case QImage::Format_RGBA64:
      copyPicture<uint16_t, 4, 4, false>(picture, place, image.data16());
      break;
    case QImage::Format_RGBA64_Premultiplied:
      copyPicture<uint16_t, 4, 4, true>(picture, place, image.data16());
      break;
    default:  // Format_RGBX64
      copyPicture<uint16_t, 4, 3, false>(picture, place, image.data16());
      break;
  }
}

// ---------------------------------------------------------------------------
// Writing

// Types whose files have no alpha: Qt drops it when writing them.
bool typeKeepsAlpha(const QByteArray& type) {
  for (const char* flat : {"jpg", "jpeg", "bmp", "ppm", "pgm", "pbm", "xbm", "wbmp"})
    if (type == flat) return false;
  return true;
}

bool typeIsLossy(const QByteArray& type) {
  return type == "jpg" || type == "jpeg" || type == "webp";
}

template <typename Sample>
bool alphaIsFull(const Sample* samples, size_t pixels, Sample full) {
  for (size_t i = 0; i < pixels; ++i)
    if (samples[4 * i + 3] != full) return false;
  return true;
}

template <typename Sample>
void setAlphaFull(Sample* samples, size_t pixels, Sample full) {
  for (size_t i = 0; i < pixels; ++i) samples[4 * i + 3] = full;
}

}  // namespace

namespace qb {

bool readImageWithQt(const std::string& path, IntImage* image) {
  QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path)));
  reader.setAutoTransform(false);
  // Qt 5 sets no allocation limit of its own: a PNG header can announce
  // gigabytes. Check the announced size before decoding, the real one after.
  const QSize announced = reader.size();
  if (announced.isValid() && !imageSizeAllowed(announced.width(), announced.height()))
    return false;
  const int orientation = exifOrientation(reader.transformation());

  QImage picture;
  if (!reader.read(&picture)) return false;
  if (!imageSizeAllowed(picture.width(), picture.height())) return false;
  Target target;
  if (!chooseTarget(picture, &target)) return false;
  if (picture.format() != target.layout) {
    picture = picture.convertToFormat(target.layout);
    if (picture.isNull()) return false;
  }

  const Placement place = placementFor(orientation, picture.width(), picture.height());
  image->recreate(place.width, place.height, target.pixelFormat, target.bitDepth);
  copyPicture(picture, target, place, *image);
  return true;
}

bool writeImageWithQt(const std::string& path, const IntImage& image,
                      const ImageSaveOptions* options, float quality) {
  const QByteArray type = QByteArray::fromStdString(toAsciiLower(getFileExtension(path)));
  if (type.isEmpty() || !QImageWriter::supportedImageFormats().contains(type)) return false;
  if (!image.data) return false;

  const bool deep = options && options->bitsPerChannel >= 9;
  const int depth = deep ? IntImage::INT_IMG_16 : IntImage::INT_IMG_8;
  const int bytesPerPixel = deep ? 8 : 4;
  if (int64_t(image.width) * bytesPerPixel > INT_MAX) return false;
  const size_t pixels = size_t(image.width) * size_t(image.height);
  const bool keepsAlpha = typeKeepsAlpha(type);

  // Four samples per pixel at the output depth: the image's own buffer when
  // it has that shape already (and, for types without alpha, nothing to
  // premultiply); otherwise a converted copy.
  const IntImage* samples = &image;
  IntImage converted;
  bool copy = image.getPixelFormat() != IntImage::INT_IMG_RGBA || image.getBitDepth() != depth;
  if (!copy && !keepsAlpha)
    copy = deep ? !alphaIsFull<uint16_t>(image.data16(), pixels, 65535)
                : !alphaIsFull<uint8_t>(image.data, pixels, 255);
  if (copy) {
    converted.create(image.width, image.height, IntImage::INT_IMG_RGBA, depth);
    converted.copyFrom(image, false, false);
    if (!keepsAlpha) {
      // These files show the colour as it would look over black.
      converted.premultiplyAlpha();
      if (deep)
        setAlphaFull<uint16_t>(converted.data16(), pixels, 65535);
      else
        setAlphaFull<uint8_t>(converted.data, pixels, 255);
    }
    samples = &converted;
  }
  // Images without alpha are written without it (their alpha is full here).
  const bool alpha = keepsAlpha && image.getPixelFormat() == IntImage::INT_IMG_RGBA;
  const QImage::Format format = alpha ? (deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888)
                                      : (deep ? QImage::Format_RGBX64 : QImage::Format_RGBX8888);
  QImage picture(samples->data, samples->width, samples->height,
                 samples->width * bytesPerPixel, format);
  if (picture.isNull()) return false;

  QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(path)), type);
  if (options) {
    if (!options->iccProfile.empty()) {
      const QColorSpace space = QColorSpace::fromIccProfile(
          QByteArray(reinterpret_cast<const char*>(options->iccProfile.data()),
                     int(options->iccProfile.size())));
      if (space.isValid()) picture.setColorSpace(space);
    }
    for (const auto& [key, value] : options->properties)
      writer.setText(QString::fromStdString(key), QString::fromStdString(value));
  }
  // Only lossy types take a quality: Qt's PNG writer reads 93 or 100 as "no
  // compression at all".
  if (typeIsLossy(type))
    writer.setQuality(std::clamp(int(std::lround(quality)), 0, 100));
  return writer.write(picture);
}

}  // namespace qb
