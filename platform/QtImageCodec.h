#pragma once

#include <string>

class IntImage;
struct ImageSaveOptions;

// Image files other than raw layer images, through Qt's image reader and
// writer (built-in PNG, JPEG, BMP and the rest; TIFF, WebP and more from the
// qt5-image-formats-plugins package). loadImageFile and saveImageFile choose
// this road; other code calls those.
namespace qb {

// Reads the first picture of the file: 8-bit RGBA or RGB, or 16-bit RGBA or
// RGB for 16-bit files, with straight alpha and the file's EXIF or TIFF
// orientation applied; no colour conversion, and the file's profile is not
// kept. Grey, palette and bilevel pictures load as 8-bit RGB, or as 8-bit RGBA
// when they carry transparency. Pictures larger than the project's image size
// limit are refused before decoding. On failure the image is left as it was.
bool readImageWithQt(const std::string& path, IntImage* image);

// Writes the image in the type named by the path's extension, with straight
// alpha, 16 bits per sample when options ask for 9 or more bits (where the
// type allows), the options' ICC profile and text properties, and quality for
// lossy types. Types that cannot store alpha get the colour premultiplied by
// alpha, as if composited over black. False for an extension Qt cannot write
// or an image without pixels.
bool writeImageWithQt(const std::string& path, const IntImage& image,
                      const ImageSaveOptions* options, float quality);

}  // namespace qb
