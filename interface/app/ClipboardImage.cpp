#include "interface/app/ClipboardImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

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

}  // namespace

ClipboardImage readClipboardImage(const QMimeData* data) {
  ClipboardImage result;
  if (data == nullptr) return result;
  bool sawData = false;
  bool sawTooLarge = false;
  for (const QString& entry : imageEntries(data)) {
    QByteArray bytes = data->data(entry);
    if (bytes.isEmpty()) continue;
    sawData = true;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header; a picture whose size cannot be known
    // before decoding is not decoded at all.
    const QSize size = reader.size();
    if (!size.isValid()) continue;
    if (!imageSizeAllowed(size.width(), size.height())) {
      sawTooLarge = true;
      continue;
    }
    QImage image = reader.read();
    if (image.isNull() || image.size() != size) continue;
    result.status = ClipboardImage::READ;
    result.image = std::move(image);
    return result;
  }
  // A picture handed over inside this program as an image object rather than
  // bytes: already decoded, nothing to check. (Data from another program
  // always arrives as encoded entries, tried above.)
  if (!sawData && data->hasImage()) {
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull()) {
      result.status = ClipboardImage::READ;
      result.image = std::move(image);
      return result;
    }
  }
  if (sawTooLarge) {
    result.status = ClipboardImage::TOO_LARGE;
  } else if (sawData) {
    result.status = ClipboardImage::UNREADABLE;
  }
  return result;
}
