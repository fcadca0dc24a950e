#include "platform/QtImageCodec.h"

#include <QBuffer>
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

#include "platform/StraightAlpha.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/StringFunctions.h"

namespace {

// ---------------------------------------------------------------------------
// Reading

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
// OutSamples of them kept) into the image, which has the picture's size.
template <typename Sample, int InSamples, int OutSamples, bool Premultiplied>
void copyPicture(const QImage& picture, Sample* out) {
  for (int y = 0; y < picture.height(); ++y) {
    const Sample* in = reinterpret_cast<const Sample*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x, in += InSamples, out += OutSamples) {
      for (int k = 0; k < OutSamples; ++k) out[k] = in[k];
      if constexpr (Premultiplied) {
        for (int k = 0; k < 3; ++k) out[k] = qb::straightSample(in[k], in[3]);
      }
    }
  }
}

void copyPicture(const QImage& picture, const Target& target, IntImage& image) {
  switch (target.layout) {
    case QImage::Format_RGBA8888:
      copyPicture<uint8_t, 4, 4, false>(picture, image.data);
      break;
    case QImage::Format_RGBA8888_Premultiplied:
      copyPicture<uint8_t, 4, 4, true>(picture, image.data);
      break;
    case QImage::Format_RGB888:
      copyPicture<uint8_t, 3, 3, false>(picture, image.data);
      break;
    case QImage::Format_RGBA64:
      copyPicture<uint16_t, 4, 4, false>(picture, image.data16());
      break;
    case QImage::Format_RGBA64_Premultiplied:
      copyPicture<uint16_t, 4, 4, true>(picture, image.data16());
      break;
    default:  // Format_RGBX64
      copyPicture<uint16_t, 4, 3, false>(picture, image.data16());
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

bool qtCanReadFormat(const char* format) {
  return QImageReader::supportedImageFormats().contains(QByteArray(format));
}

bool readImageWithQt(const uint8_t* bytes, size_t size, const char* format, IntImage* image) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
  QBuffer buffer(&data);
  if (size > size_t(INT_MAX) || !buffer.open(QIODevice::ReadOnly)) return false;
  // Only the plug-in of the named type reads: Qt must not pick another by
  // the content. Nothing asks the reader for the size before reading, since
  // some plug-ins decode to learn it.
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);

  QImage picture;
  if (!reader.read(&picture)) return false;
  if (!imageSizeAllowed(picture.width(), picture.height())) return false;
  Target target;
  if (!chooseTarget(picture, &target)) return false;
  if (picture.format() != target.layout) {
    picture = picture.convertToFormat(target.layout);
    if (picture.isNull()) return false;
  }

  IntImage decoded(picture.width(), picture.height(), target.pixelFormat, target.bitDepth);
  copyPicture(picture, target, decoded);
  *image = std::move(decoded);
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
