#pragma once

#include "std_core/IntImage.h"

class QImage;
class QMimeData;

// An image taken from clipboard data. Clipboard data from another program is
// untrusted: its encoded pictures go through the decoders image files are
// read with (platform/ImageCodecs.h), with the same checks and limits, so a
// picture either comes out whole and within the image size limit or not at
// all.
struct ClipboardImage {
  enum Status {
    NONE = 0,        // no image data on the clipboard
    READ = 1,        // image holds the picture
    UNREADABLE = 2,  // image data that no decoder reads within its limits
  };
  Status status = NONE;
  IntImage image;  // 8-bit RGBA when READ; no pixels otherwise
};

// Reads the first image that decodes from the data's image entries:
// "image/png" first, then the other "image/..." entries in the data's order.
// An entry whose name gives a type the program reads ("image/jpeg",
// "image/x-ms-bmp", ...) must hold a file of that type, as a file's
// extension must agree with its bytes; any other entry is read as the type
// its bytes start as. Without any entry holding bytes, an image object put
// there by this program. Null data gives NONE.
ClipboardImage readClipboardImage(const QMimeData* data);

// True when the image shows exactly the picture: the same size and, written
// into a QImage of the picture's format (copyToQImage), the same pixels.
bool imageShowsPicture(const IntImage& image, const QImage& picture);
