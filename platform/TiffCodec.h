#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DecodedRows.h"

class IntImage;
struct ImageSaveOptions;

// TIFF files through libtiff.
namespace qb {

// Decodes the first picture of a TIFF file held in memory, with its
// orientation tag applied. Grey and RGB of 8 or 16 bits, in strips or tiles,
// are read as stored: unassociated alpha as it is, associated alpha made
// straight with rounding, grey + alpha kept. Palettes of 1, 2, 4 or 8 bits
// give 8-bit RGB, their 16-bit colour map scaled with rounding. Other layouts
// (fewer bits of grey, YCbCr, CMYK, separate planes) go through libtiff's
// RGBA reader as 8-bit RGB or RGBA. Refused before the image is allocated: a
// size over the project's limit or larger than the file could hold under its
// compression's largest ratio. Truncated or corrupt data fails; the image is
// then left as it was.
bool readTiff(const uint8_t* bytes, size_t size, IntImage* image);

// The same picture a row at a time: grey, RGB and palette strips stored from
// the top hold one row; tiles, other layouts and turned pictures are read whole when they
// have at most maxWholePixels pixels and refused otherwise. The sink gets
// each row as readTiff's image would hold it. False for what readTiff
// refuses or when the sink stops.
bool readTiffRows(const uint8_t* bytes, size_t size, const DecodedRowSink& sink,
                  int64_t maxWholePixels);

// Writes grey, RGB or RGBA (unassociated alpha) strips, 16 bits per sample
// when the options ask for 9 or more, uncompressed, with the options' ICC
// profile and their "Description" property as the image description.
bool writeTiff(const std::string& path, const IntImage& image, const ImageSaveOptions* options);

}  // namespace qb
