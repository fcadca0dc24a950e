// Clipboard data from another program: the first byte picks the entry the
// bytes arrive under, the rest is the entry's data. A picture is read only
// when its header states an allowed size and it decodes to that size;
// anything else is refused with no picture.
#include <QByteArray>
#include <QMimeData>
#include <QString>

#include "fuzz/FuzzTarget.h"
#include "interface/app/ClipboardImage.h"
#include "std_core/ImageLimits.h"

QB_FUZZ_HARNESS(clipboardimage) {
  if (size == 0) return;
  static const char* const kEntries[] = {"image/png", "image/bmp", "image/gif", "image/jpeg",
                                         "image/x-unknown"};
  const char* entry = kEntries[data[0] % (sizeof(kEntries) / sizeof(kEntries[0]))];
  QMimeData mime;
  mime.setData(QString::fromLatin1(entry),
               QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1)));
  const ClipboardImage read = readClipboardImage(&mime);
  if (size == 1) {
    // An empty entry is no image data at all.
    QB_FUZZ_CHECK(read.status == ClipboardImage::NONE && read.image.isNull());
    return;
  }
  if (read.status == ClipboardImage::READ) {
    QB_FUZZ_CHECK(!read.image.isNull());
    QB_FUZZ_CHECK(imageSizeAllowed(read.image.width(), read.image.height()));
  } else {
    QB_FUZZ_CHECK(read.status == ClipboardImage::UNREADABLE ||
                  read.status == ClipboardImage::TOO_LARGE);
    QB_FUZZ_CHECK(read.image.isNull());
  }
}
