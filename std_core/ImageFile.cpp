#include "std_core/ImageFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ImageCodecs.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"
#include "std_core/StringFunctions.h"

namespace {

constexpr char kRawTag[12] = {'R', 'G', 'B', 'A', '8', 'X', 'X', 'X', 'X', 'X', 'X', 'X'};
constexpr size_t kRawHeaderSize = 20;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool isRawImagePath(const std::string& path) {
  return toAsciiLower(getFileExtension(path)) == "kfi";
}

void putUint32LE(uint8_t* bytes, uint32_t value) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
  bytes[2] = uint8_t(value >> 16);
  bytes[3] = uint8_t(value >> 24);
}

uint32_t getUint32LE(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

bool loadRawImage(const std::string& path, IntImage* image) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  // Bytes past the end of the file read as 255, in the header as in the
  // pixels; a header cut short therefore announces a size beyond the limit.
  uint8_t header[kRawHeaderSize];
  const size_t headerRead = std::fread(header, 1, kRawHeaderSize, file.get());
  std::memset(header + headerRead, 255, kRawHeaderSize - headerRead);
  if (std::memcmp(header, kRawTag, sizeof kRawTag) != 0) return false;
  const uint32_t width = getUint32LE(header + 12);
  const uint32_t height = getUint32LE(header + 16);
  // A 20-byte file may announce 4 billion squared pixels: refuse what is over
  // the limit before allocating anything.
  if (!imageSizeAllowed(width, height)) return false;

  image->recreate(int(width), int(height), IntImage::INT_IMG_RGBA, IntImage::INT_IMG_8);
  const size_t total = size_t(width) * size_t(height) * 4;
  const size_t read = std::fread(image->data, 1, total, file.get());
  std::memset(image->data + read, 255, total - read);
  return true;
}

// One row of Channels samples per pixel as 8-bit R, G, B, A: samples by their
// high byte (Shift 8 for 16-bit images), RGB with A = 255, grey as R = G = B
// with A = 255.
template <typename Sample, int Shift, int Channels>
void rowToRgba8(const void* samples, int width, uint8_t* out) {
  const Sample* in = static_cast<const Sample*>(samples);
  for (int x = 0; x < width; ++x, in += Channels, out += 4) {
    if constexpr (Channels == 1) {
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
    default: return rowToRgba8<Sample, Shift, 3>;
  }
}

bool saveRawImage(const std::string& path, const IntImage& image) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  uint8_t header[kRawHeaderSize];
  std::memcpy(header, kRawTag, sizeof kRawTag);
  putUint32LE(header + 12, uint32_t(image.width));
  putUint32LE(header + 16, uint32_t(image.height));
  std::fwrite(header, 1, kRawHeaderSize, file.get());
  if (!image.data) return true;

  const size_t width = size_t(image.width);
  if (image.getPixelFormat() == IntImage::INT_IMG_RGBA &&
      image.getBitDepth() == IntImage::INT_IMG_8) {
    std::fwrite(image.data, 1, width * size_t(image.height) * 4, file.get());
    return true;
  }
  const bool deep = image.getBitDepth() == IntImage::INT_IMG_16;
  const RowToRgba8 convert = deep ? rowConverterFor<uint16_t, 8>(image.getPixelFormat())
                                  : rowConverterFor<uint8_t, 0>(image.getPixelFormat());
  const size_t bytesPerSample = deep ? 2 : 1;
  std::vector<uint8_t> row(width * 4);
  for (int y = 0; y < image.height; ++y) {
    convert(image.data + image.sampleOffset(0, y) * bytesPerSample, image.width, row.data());
    std::fwrite(row.data(), 1, row.size(), file.get());
  }
  return true;
}

}  // namespace

bool loadImageFile(const std::string& path, IntImage* image) {
  if (isRawImagePath(path)) return loadRawImage(path, image);
  return qb::readImageWithPlatform(path, toAsciiLower(getFileExtension(path)), image);
}

bool saveImageFile(const std::string& path, const IntImage* image,
                   const ImageSaveOptions* options, float quality) {
  if (isRawImagePath(path)) return saveRawImage(path, *image);
  return qb::writeImageWithPlatform(path, toAsciiLower(getFileExtension(path)), *image, options,
                                    quality);
}
