#pragma once

#include <cstddef>
#include <cstdint>

// Cheap checks of WebP files before Qt decodes them: Qt 5 allocates
// whatever a header announces, some of it already when asked for the size.
namespace qb {

// Reads the canvas size of a WebP file (lossy, lossless or extended) and
// checks it against the project's limit and, for lossy files, against what
// the file's bytes can hold (at most 2048 pixels a byte). A lossless file has
// no such bound: it can give a uniform picture of any size from zero-bit
// codes.
bool webpSizeAllowed(const uint8_t* bytes, size_t size);

}  // namespace qb
