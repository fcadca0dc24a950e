#pragma once

#include <QImage>

class QMimeData;

// An image taken from clipboard data. Clipboard data from another program is
// untrusted: the picture's size is read from its header and checked against
// the program's image limit before any pixel is decoded.
struct ClipboardImage {
  enum Status {
    NONE = 0,        // no image data on the clipboard
    READ = 1,        // image holds the picture
    UNREADABLE = 2,  // image data that does not decode (or states no size)
    TOO_LARGE = 3,   // a picture larger than imageSizeAllowed accepts
  };
  Status status = NONE;
  QImage image;
};

// Reads the first image that decodes from the data's image entries:
// "image/png" first, then the other "image/..." entries in the data's order;
// without any, an image object put there by this program. Null data gives
// NONE.
ClipboardImage readClipboardImage(const QMimeData* data);
