#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/DecodedRows.h"

class IntImage;
struct ImageSaveOptions;

// PNG files through libpng.
namespace qb {

// Decodes a whole PNG file held in memory: every colour type and depth, as
// 8- or 16-bit RGB, or RGBA when the file has alpha or a transparency chunk;
// grey gives R = G = B and palettes their colours. Rows are decoded straight
// into the image. Refused before anything is allocated: a chunk longer than
// the bytes left, a file without its end chunk, and a size over the project's
// limit or larger than its compressed data could hold. Truncated or corrupt
// data fails. On failure the image is left as it was.
bool readPng(const uint8_t* bytes, size_t size, IntImage* image);

// The same picture a row at a time, holding one row: the sink gets each row
// as readPng's image would hold it. An interlaced picture is only whole once
// its last pass is read, so it is decoded whole when it has at most
// maxWholePixels pixels and refused otherwise. False for what readPng
// refuses or when the sink stops.
bool readPngRows(const uint8_t* bytes, size_t size, const DecodedRowSink& sink,
                 int64_t maxWholePixels);

// Writes 8- or 16-bit (options asking 9 or more bits) grey, RGB or RGBA as the
// image has it, straight alpha, the options' ICC profile when it is a valid
// profile for the picture, and the options' properties as text chunks.
bool writePng(const std::string& path, const IntImage& image, const ImageSaveOptions* options);

}  // namespace qb
