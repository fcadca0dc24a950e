#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class IntImage;
struct ImageSaveOptions;

// JPEG files through libjpeg.
namespace qb {

// Decodes a whole JPEG file held in memory as 8-bit RGB (grey gives
// R = G = B; CMYK is taken as the inverted CMYK that most writers store) with
// its EXIF orientation applied. Refused before the image is allocated: a size
// over the project's limit, or larger than a file of this size can hold
// (Huffman coding: at least a bit per 8 x 8 block; arithmetic coding: at
// most 65536 pixels per byte); more than a few hundred progressive scans are
// refused too. A file
// that ends early or whose data stops short of the last row fails. On
// failure the image is left as it was.
bool readJpeg(const uint8_t* bytes, size_t size, IntImage* image);

// Writes 8-bit RGB at the given quality (0 to 100) with no chroma
// subsampling; alpha is dropped after multiplying the colour by it (the
// picture over black); 16-bit samples by their high byte. The options' RGB ICC
// profile is embedded, their properties become comment markers.
bool writeJpeg(const std::string& path, const IntImage& image, const ImageSaveOptions* options,
               float quality);

}  // namespace qb
