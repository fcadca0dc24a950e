#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class IntImage;
struct ImageSaveOptions;

// Image types left to Qt's image reader and writer: WebP for reading, and
// every type Qt writes that has no writer of our own (BMP, WebP and the
// rest). Other code goes through loadImageFile and saveImageFile.
namespace qb {

// Decodes a whole file held in memory with the plug-in of `format` alone
// ("gif", "webp"; Qt guesses no type from the content): 8-bit RGBA or RGB, or
// 16 bits for 16-bit pictures, with straight alpha (premultiplied colour
// made straight with rounding); no colour conversion. Grey, palette and
// bilevel pictures load as 8-bit RGB, or RGBA when they carry transparency.
// The caller checks the header first (platform/ImageHeaderChecks.h). On
// failure the image is left as it was.
bool readImageWithQt(const uint8_t* bytes, size_t size, const char* format, IntImage* image);

// True when Qt's image reader has a plug-in for `format` ("gif", "webp") on
// this system.
bool qtCanReadFormat(const char* format);

// Writes the image in the type named by the path's extension, with straight
// alpha, 16 bits per sample when options ask for 9 or more bits (where the
// type allows), the options' ICC profile and text properties, and quality for
// lossy types. Types that cannot store alpha get the colour premultiplied by
// alpha, as if composited over black. False for an extension Qt cannot write
// or an image without pixels.
bool writeImageWithQt(const std::string& path, const IntImage& image,
                      const ImageSaveOptions* options, float quality);

}  // namespace qb
