/*
 * Walks a decoded image from the top, handing the sink one DecodedRow per row that points into the
 * image's own samples, not a copy, and stops at the first refusal.
 */
#include "platform/DecodedRows.h"

#include "std_core/IntImage.h"

namespace qb {

bool deliverImageRows(const IntImage& image, const DecodedRowSink& sink) {
  // An image without data delivers no rows.
  if (!image.data) return false;
  const bool deep = image.bitDepth == IntImage::INT_IMG_16;
  for (int y = 0; y < image.height; ++y) {
    DecodedRow row;
    row.y = y;
    row.width = image.width;
    row.height = image.height;
    row.channels = image.channels;
    row.deep = deep;
    row.samples = deep ? static_cast<const void*>(image.data16() + image.sampleOffset(0, y))
                       : static_cast<const void*>(image.data + image.sampleOffset(0, y));
    if (!sink(row)) return false;
  }
  return true;
}

}  // namespace qb
