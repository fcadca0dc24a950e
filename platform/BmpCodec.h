#pragma once

#include <cstddef>
#include <cstdint>

class IntImage;

// BMP files, read by our own decoder (Qt's leaves pixels that RLE data skips,
// and those a short file lacks, as whatever the heap held, and expands
// 16-bit colour by a shift only).
namespace qb {

// Decodes a whole BMP file held in memory: core (OS/2 1.x) and Windows
// headers of versions 3 to 5; 1, 4 and 8 bits through the palette, 16, 24
// and 32 bits with the default or the file's bit masks (fields of fewer than
// 8 bits widened by bit replication, 31 of 5 bits giving 255); RLE8 and RLE4.
// Loads as 8-bit RGB, or RGBA when the masks include alpha. RLE pictures
// load as RGBA: pixels the data skips are transparent black. Refused before
// anything is allocated: a size over the project's limit, uncompressed data
// shorter than the rows it must hold, or RLE data too short for the picture
// even at the format's best ratio. On failure the image is left as it was.
bool readBmp(const uint8_t* bytes, size_t size, IntImage* image);

}  // namespace qb
