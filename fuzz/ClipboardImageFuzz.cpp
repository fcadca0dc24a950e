// Clipboard data from another program: the first byte picks the entry the
// bytes arrive under, the rest is the entry's data. A picture comes out as
// image files do (within the size limit, every sample written by a decoder)
// and as 8-bit RGBA; anything else is refused with no picture.
#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <utility>

#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "interface/app/ClipboardImage.h"

QB_FUZZ_HARNESS(clipboardimage) {
  if (size == 0) return;
  static const char* const kEntries[] = {"image/png", "image/bmp", "image/gif", "image/jpeg",
                                         "image/x-unknown", "image/tiff", "image/webp"};
  const char* entry = kEntries[data[0] % (sizeof(kEntries) / sizeof(kEntries[0]))];
  QMimeData mime;
  mime.setData(QString::fromLatin1(entry),
               QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)));
  const ClipboardImage read = readClipboardImage(&mime);
  if (size == 1) {
    // An empty entry is no image data at all.
    QB_FUZZ_CHECK(read.status == ClipboardImage::NONE && read.image.data == nullptr);
    return;
  }
  if (read.status != ClipboardImage::READ) {
    QB_FUZZ_CHECK(read.status == ClipboardImage::UNREADABLE);
    QB_FUZZ_CHECK(read.image.data == nullptr);
    return;
  }
  QB_FUZZ_CHECK(read.image.pixelFormat == IntImage::INT_IMG_RGBA &&
                read.image.bitDepth == IntImage::INT_IMG_8);
  qbfuzz::checkImageLoad([&](IntImage* image) {
    ClipboardImage again = readClipboardImage(&mime);
    if (again.status != ClipboardImage::READ) return false;
    *image = std::move(again.image);
    return true;
  });
}
