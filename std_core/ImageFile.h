#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class IntImage;

// Optional settings of saveImageFile.
struct ImageSaveOptions {
  // Text metadata written into the file where its type has room for it.
  std::map<std::string, std::string> properties;
  // Label of the file's colour space ("sRGB", "Adobe RGB"); not read here.
  std::string colorSpaceName;
  // ICC profile embedded as the file's colour space; empty for none.
  std::vector<uint8_t> iccProfile;
  // 9 or more writes 16 bits per sample where the type allows it.
  int32_t bitsPerChannel = 8;
};

// The program's only door to image files. A path whose extension (the text
// after the last '.') is "kfi" in any letter case is a raw layer image:
//
//   offset 0   "RGBA8XXXXXXX" (12 bytes, no NUL)
//   offset 12  width, unsigned 32-bit little-endian
//   offset 16  height, unsigned 32-bit little-endian
//   offset 20  width x height x 4 bytes R, G, B, A, straight alpha, rows from
//              the top; nothing follows.
//
// Every other path goes to the image decoders and encoders of
// platform/ImageCodecs.h: PNG, JPEG, TIFF, GIF, BMP and WebP are read, each
// only when the file's bytes agree with its extension.

// Reads the first picture of the file into image, reshaped to its size,
// format (RGBA or RGB) and depth (8 or 16 bits). On failure, or for a picture
// larger than the project's image size limit, returns false and leaves the
// image as it was.
bool loadImageFile(const std::string& path, IntImage* image);

// A type of picture the user may choose a file of: its display name and its
// extensions, separated by single blanks.
struct PickableImageType {
  const char* name;
  const char* extensions;
};
constexpr int kPickableImageTypeCount = 9;
// JPEG, PNG, TIFF, HEIC, WebP, HDR, OpenEXR, camera raw and Photoshop, in the
// order the file dialog lists them.
extern const PickableImageType kPickableImageTypes[kPickableImageTypeCount];

// Appends, in that order, the extensions and names of the pickable types that
// loadImageFile reads on this system (a dialog never offers a type that then
// fails to load); entries at the same position belong together. Either list
// may be null.
void getImageFileTypeFilters(std::vector<std::string>* extensions,
                             std::vector<std::string>* names);

// Writes the image, which is never changed. options may be null; quality runs
// from 0 to 100 and is used by lossy types only. Raw layer images ignore
// both: 16-bit samples are written by their high byte, RGB with A = 255 and
// grey as R = G = B with A = 255. Returns true when the file was written
// (for a raw layer image: once the file could be created).
bool saveImageFile(const std::string& path, const IntImage* image,
                   const ImageSaveOptions* options, float quality);

// The raw layer image in memory, the one implementation of the layout above;
// the ".kfi" road of the two functions above is these two on a file.
constexpr size_t kRawImageHeaderSize = 20;

// Delivers up to count bytes into buffer and returns how many; fewer than
// count only at the end of the data.
using RawImageSource = std::function<size_t(uint8_t* buffer, size_t count)>;
// Takes the next count bytes of the encoding.
using RawImageSink = std::function<void(const uint8_t* bytes, size_t count)>;

// Reads a raw layer image from the source into an 8-bit RGBA image. Bytes
// past the end of the data read as 255, so a short pixel area still loads.
// False, with the image as it was, for a wrong tag, a zero width or height or
// a size over the project's image limit (refused before any allocation).
// admit, when given, is asked with the announced size (already within the
// limit) before anything is allocated; false refuses the image.
using RawImageAdmit = std::function<bool(uint32_t width, uint32_t height)>;
bool decodeRawImage(const RawImageSource& source, IntImage* image,
                    const RawImageAdmit& admit = nullptr);
bool decodeRawImage(const uint8_t* bytes, size_t size, IntImage* image);

// The 20-byte header of a width x height raw layer image into header.
void encodeRawImageHeader(uint32_t width, uint32_t height, uint8_t* header);

// Encodes the image as a raw layer image, converted as saveImageFile says;
// an image without pixels gives the 20-byte header alone.
void encodeRawImage(const IntImage& image, const RawImageSink& sink);
std::vector<uint8_t> encodeRawImage(const IntImage& image);
