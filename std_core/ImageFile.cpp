/*
 * Routes image file reads and writes: paths whose extension is kfi use the raw layer image code
 * here, and all others go to the platform codecs with the extension lower-cased. The raw format is
 * decoded from a RawImageSource callback and encoded into a RawImageSink callback, so files, byte
 * buffers and vectors share one implementation; the file wrappers only adapt fread and fwrite.
 * Encoding converts any depth and pixel format to 8-bit RGBA row by row, with one converter chosen
 * per image. It also lists the pickable types whose extensions the platform reads.
 */
#include "std_core/ImageFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ImageCodecs.h"
#include "std_core/FileFunctions.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/LittleEndian.h"
#include "std_core/StringFunctions.h"

namespace {

// Exactly 12 chars with no terminator; it is compared with, and copied into, the first 12 header
// bytes.
constexpr char kRawTag[12] = {'R', 'G', 'B', 'A', '8', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};

bool isRawImagePath(const std::string& path) {
  return toAsciiLower(getFileExtension(path)) == "kfi";
}

// One row of Channels samples per pixel as 8-bit R, G, B, A: samples by their
// high byte (Shift 8 for 16-bit images), RGB with A = 255, grey as R = G = B
// with A = 255.
template <typename Sample, int Shift, int Channels>
void rowToRgba8(const void* samples, int width, uint8_t* out) {
  const Sample* in = static_cast<const Sample*>(samples);
  for (int x = 0; x < width; ++x, in += Channels, out += 4) {
    if constexpr (Channels == 1) {
      // 16-bit samples keep their high byte, so 0xABCD becomes 0xAB; 8-bit samples use Shift 0 and
      // are unchanged.
      out[0] = out[1] = out[2] = uint8_t(in[0] >> Shift);
      out[3] = 255;
    } else if constexpr (Channels == 3) {
      for (int k = 0; k < 3; ++k) out[k] = uint8_t(in[k] >> Shift);
      out[3] = 255;
    } else {
      for (int k = 0; k < 4; ++k) out[k] = uint8_t(in[k] >> Shift);
    }
  }
}

using RowToRgba8 = void (*)(const void*, int, uint8_t*);

template <typename Sample, int Shift>
RowToRgba8 rowConverterFor(int format) {
  switch (format) {
    case IntImage::INT_IMG_RGBA: return rowToRgba8<Sample, Shift, 4>;
    case IntImage::INT_IMG_MONO: return rowToRgba8<Sample, Shift, 1>;
    // Any format other than RGBA or MONO is read as three samples per pixel.
    default: return rowToRgba8<Sample, Shift, 3>;
  }
}

bool loadRawImage(const std::string& path, IntImage* image) {
  UniqueFile file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  return decodeRawImage(
      [&file](uint8_t* buffer, size_t count) { return std::fread(buffer, 1, count, file.get()); },
      image);
}

bool saveRawImage(const std::string& path, const IntImage& image) {
  UniqueFile file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  // A failed write does not make the result false: the file could be made.
  encodeRawImage(image, [&file](const uint8_t* bytes, size_t count) {
    std::fwrite(bytes, 1, count, file.get());
  });
  return true;
}

}  // namespace

bool decodeRawImage(const RawImageSource& source, IntImage* image, const RawImageAdmit& admit) {
  // Bytes past the end of the data read as 255, in the header as in the
  // pixels; a header cut short therefore announces a size beyond the limit.
  uint8_t header[kRawImageHeaderSize];
  const size_t headerRead = source(header, kRawImageHeaderSize);
  // Example: a 15-byte source leaves byte 15 as 0xFF, so width is at least 0xFF000000 and
  // imageSizeAllowed refuses it. Fewer than 12 bytes fail the tag test.
  std::memset(header + headerRead, 255, kRawImageHeaderSize - headerRead);
  if (std::memcmp(header, kRawTag, sizeof kRawTag) != 0) return false;
  const uint32_t width = qb::getUint32LE(header + 12);
  const uint32_t height = qb::getUint32LE(header + 16);
  // 20 bytes may announce 4 billion squared pixels: refuse what is over the
  // limit before allocating anything.
  if (!imageSizeAllowed(width, height)) return false;
  // admit only ever sees sizes already within the limit and runs before any allocation.
  if (admit && !admit(width, height)) return false;

  // Keeps the buffer when the shape already matches; an allocation failure throws std::bad_alloc
  // out of this function.
  image->recreate(int(width), int(height), IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  // At most 2^28 pixels x 4, so this product cannot overflow.
  const size_t total = size_t(width) * size_t(height) * 4;
  const size_t read = source(image->data, total);
  // A short pixel area is padded with 255 bytes, which reads as opaque white.
  std::memset(image->data + read, 255, total - read);
  return true;
}

bool decodeRawImage(const uint8_t* bytes, size_t size, IntImage* image) {
  size_t at = 0;
  return decodeRawImage(
      [&](uint8_t* buffer, size_t count) {
        // at never passes size, so size - at never wraps; once everything is consumed, every call
        // returns 0.
        const size_t taken = std::min(count, size - at);
        if (taken > 0) std::memcpy(buffer, bytes + at, taken);
        at += taken;
        return taken;
      },
      image);
}

void encodeRawImageHeader(uint32_t width, uint32_t height, uint8_t* header) {
  std::memcpy(header, kRawTag, sizeof kRawTag);
  qb::putUint32LE(header + 12, width);
  qb::putUint32LE(header + 16, height);
}

void encodeRawImage(const IntImage& image, const RawImageSink& sink) {
  uint8_t header[kRawImageHeaderSize];
  encodeRawImageHeader(uint32_t(image.width), uint32_t(image.height), header);
  sink(header, kRawImageHeaderSize);
  if (!image.data) return;

  const size_t width = size_t(image.width);
  // 8-bit RGBA already matches the file layout, so the whole buffer goes out in one sink call.
  if (image.getPixelFormat() == IntImage::INT_IMG_RGBA &&
      image.getBitDepth() == IntImage::INT_IMG_8) {
    sink(image.data, width * size_t(image.height) * 4);
    return;
  }
  const bool deep = image.getBitDepth() == IntImage::INT_IMG_16;
  const RowToRgba8 convert = deep ? rowConverterFor<uint16_t, 8>(image.getPixelFormat())
                                  : rowConverterFor<uint8_t, 0>(image.getPixelFormat());
  const size_t bytesPerSample = deep ? 2 : 1;
  std::vector<uint8_t> row(width * 4);
  for (int y = 0; y < image.height; ++y) {
    // sampleOffset counts samples; multiplying by the sample size gives the byte offset of row y.
    convert(image.data + image.sampleOffset(0, y) * bytesPerSample, image.width, row.data());
    sink(row.data(), row.size());
  }
}

std::vector<uint8_t> encodeRawImage(const IntImage& image) {
  std::vector<uint8_t> bytes;
  // Without pixels only the 20-byte header is written, so nothing more is reserved.
  if (image.data) bytes.reserve(kRawImageHeaderSize + size_t(image.width) * size_t(image.height) * 4);
  encodeRawImage(image, [&bytes](const uint8_t* data, size_t count) {
    bytes.insert(bytes.end(), data, data + count);
  });
  return bytes;
}

const PickableImageType kPickableImageTypes[kPickableImageTypeCount] = {
    {"Jpeg Image", "jpg jpeg"},
    {"Portable Network Graphic", "png"},
    {"Tiff Image", "tif tiff"},
    {"High Efficiency Image", "heic heif"},
    {"WebP Image", "webp"},
    {"HDR Image", "hdr"},
    {"OpenEXR Image", "exr"},
    {"Raw Photo", "crw cr2 cr3 nef nrw dng arw sr2 raf mrw pef rw2 orf rwl"},
    {"Photoshop Image", "psd"},
};

void getImageFileTypeFilters(std::vector<std::string>* extensions,
                             std::vector<std::string>* names) {
  for (const PickableImageType& type : kPickableImageTypes) {
    bool readable = true;
    std::string rest = type.extensions;
    // Walks the blank-separated extensions; a type is listed only if every one of them is
    // readable, so "heic heif" is dropped when either fails.
    for (std::string extension = popFirstToken(rest, false); !extension.empty();
         extension = popFirstToken(rest, false))
      readable = readable && qb::canReadImageExtension(extension);
    if (!readable) continue;
    // Both lists grow together, keeping a type's extensions and name at the same position.
    if (extensions) extensions->push_back(type.extensions);
    if (names) names->push_back(type.name);
  }
}

bool loadImageFile(const std::string& path, IntImage* image) {
  if (isRawImagePath(path)) return loadRawImage(path, image);
  return qb::readImageWithPlatform(path, toAsciiLower(getFileExtension(path)), image);
}

bool saveImageFile(const std::string& path, const IntImage* image,
                   const ImageSaveOptions* options, float quality) {
  // The raw path ignores options and quality.
  if (isRawImagePath(path)) return saveRawImage(path, *image);
  return qb::writeImageWithPlatform(path, toAsciiLower(getFileExtension(path)), *image, options,
                                    quality);
}
