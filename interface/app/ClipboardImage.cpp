#include "interface/app/ClipboardImage.h"

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <new>
#include <utility>

#include "platform/ImageCodecs.h"
#include "std_core/FrameSizeLimit.h"
#include "std_core/ImageLimits.h"

namespace {

// The entries that may hold an encoded picture, in the order they are tried.
QStringList imageEntries(const QMimeData* data) {
  QStringList entries;
  const QStringList formats = data->formats();
  if (formats.contains(QStringLiteral("image/png"))) entries << QStringLiteral("image/png");
  for (const QString& format : formats)
    if (format.startsWith(QStringLiteral("image/")) && !entries.contains(format))
      entries << format;
  return entries;
}

// Entry names that promise one of the types the program reads, with the
// other names programs put the same types under.
struct NamedImageType {
  const char* entry;
  qb::ImageFileType type;
};
constexpr NamedImageType kNamedImageTypes[] = {
    {"image/png", qb::ImageFileType::Png},    {"image/x-png", qb::ImageFileType::Png},
    {"image/jpeg", qb::ImageFileType::Jpeg},  {"image/jpg", qb::ImageFileType::Jpeg},
    {"image/pjpeg", qb::ImageFileType::Jpeg}, {"image/tiff", qb::ImageFileType::Tiff},
    {"image/gif", qb::ImageFileType::Gif},    {"image/bmp", qb::ImageFileType::Bmp},
    {"image/x-bmp", qb::ImageFileType::Bmp},  {"image/x-ms-bmp", qb::ImageFileType::Bmp},
    {"image/webp", qb::ImageFileType::WebP},
};

qb::ImageFileType entryImageType(const QString& entry, const uint8_t* bytes, size_t size) {
  const QString name = entry.toLower();
  for (const NamedImageType& named : kNamedImageTypes)
    if (name == QLatin1String(named.entry)) return named.type;
  return qb::imageTypeOfBytes(bytes, size);
}

// Decodes one entry's bytes into an 8-bit RGBA image; false, with the image
// as it was, when the decoder refuses them or memory cannot hold the result.
bool decodeEntry(const QString& entry, const QByteArray& bytes, IntImage* image) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t size = size_t(bytes.size());
  auto decoded = std::make_unique<IntImage>();
  if (!qb::decodeImage(entryImageType(entry, data, size), data, size, decoded.get()))
    return false;
  try {
    // No side limit: only the format and depth are made what layers hold.
    *image = std::move(*limitOpenedFrame(std::move(decoded), 0));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

ClipboardImage readClipboardImage(const QMimeData* data) {
  ClipboardImage result;
  if (data == nullptr) return result;
  bool sawData = false;
  for (const QString& entry : imageEntries(data)) {
    const QByteArray bytes = data->data(entry);
    if (bytes.isEmpty()) continue;
    sawData = true;
    if (decodeEntry(entry, bytes, &result.image)) {
      result.status = ClipboardImage::READ;
      return result;
    }
  }
  // A picture handed over inside this program as an image object rather than
  // bytes: already decoded, and within the limit because the program made
  // it. (Data from another program always arrives as encoded entries, tried
  // above.)
  if (!sawData && data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull() && imageSizeAllowed(image.width(), image.height())) {
      try {
        IntImage pixels(0, 0, IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
        copyFromQImage(pixels, image);
        result.status = ClipboardImage::READ;
        result.image = std::move(pixels);
        return result;
      } catch (const std::bad_alloc&) {
        sawData = true;
      }
    }
  }
  if (sawData) result.status = ClipboardImage::UNREADABLE;
  return result;
}

bool imageShowsPicture(const IntImage& image, const QImage& picture) {
  if (picture.isNull() || image.width != picture.width() || image.height != picture.height())
    return false;
  QImage probe(picture.size(), picture.format());
  copyToQImage(probe, image);
  return probe == picture;
}
