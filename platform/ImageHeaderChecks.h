#pragma once

#include <cstddef>
#include <cstdint>

// Cheap checks of GIF and WebP files before Qt decodes them: Qt 5 allocates
// whatever a header announces, some of it already when asked for the size.
namespace qb {

// Walks a GIF file up to the end of its first picture's data: every block
// must lie inside the file, and neither the frame Qt makes (the logical
// screen, a side of 0 taken from the first picture's offset and size) nor the
// first picture may be over the project's limit or hold more pixels than its
// compressed data could give under LZW's largest ratio. False for a file
// without a picture.
bool gifFitsItsData(const uint8_t* bytes, size_t size);

// Reads the canvas size of a WebP file (lossy, lossless or extended) and
// checks it against the project's limit and, for lossy files, against what
// the file's bytes can hold (at most 2048 pixels a byte). A lossless file has
// no such bound: it can give a uniform picture of any size from zero-bit
// codes.
bool webpSizeAllowed(const uint8_t* bytes, size_t size);

}  // namespace qb
