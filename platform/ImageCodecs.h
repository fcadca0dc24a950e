#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class IntImage;
struct ImageSaveOptions;

// The image types the program reads, each by its own decoder: PNG, JPEG and
// TIFF through libpng, libjpeg and libtiff, BMP and GIF (the first frame) by
// our own decoders, WebP through Qt's plug-in.
namespace qb {

enum class ImageFileType { Unknown, Png, Jpeg, Tiff, Gif, Bmp, WebP };

// The type named by a lower-case extension ("png", "jpg", "jpeg", "tif",
// "tiff", "gif", "bmp", "webp"); Unknown for any other.
ImageFileType imageTypeForExtension(const std::string& extension);

// True when readImageWithPlatform can decode files of the lower-case
// extension on this system (WebP needs Qt's plug-in).
bool canReadImageExtension(const std::string& extension);

// True when the bytes start as a file of the type does.
bool hasImageSignature(ImageFileType type, const uint8_t* bytes, size_t size);

// The type whose signature the bytes start with; Unknown for none.
ImageFileType imageTypeOfBytes(const uint8_t* bytes, size_t size);

// Decodes a whole file of the type held in memory; false when its signature
// is not the type's or its decoder refuses it. The image is changed only on
// success.
bool decodeImage(ImageFileType type, const uint8_t* bytes, size_t size, IntImage* image);

// Reads the file at path as the type its lower-case extension names; its
// bytes must agree (a PNG named ".jpg" is refused). The image is changed only
// on success.
bool readImageWithPlatform(const std::string& path, const std::string& extension,
                           IntImage* image);

// Writes PNG, JPEG and TIFF with our own writers and every other type Qt
// writes with Qt's.
bool writeImageWithPlatform(const std::string& path, const std::string& extension,
                            const IntImage& image, const ImageSaveOptions* options, float quality);

}  // namespace qb
