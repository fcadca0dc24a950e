/*
 * Maps lower-case extensions to image types, checks a file's opening bytes against a type's
 * signature, and sends whole-file bytes to that type's decoder or a path to its writer. Reading
 * loads the entire file into memory first and refuses empty files and files over a size bound.
 * decodeImage then refuses bytes whose signature disagrees with the extension's type before any
 * decoder sees them. Running out of memory while reading or decoding becomes a false result rather
 * than an exception.
 */
#include "platform/ImageCodecs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/BmpCodec.h"
#include "platform/GifCodec.h"
#include "platform/ImageHeaderChecks.h"
#include "platform/JpegCodec.h"
#include "platform/PngCodec.h"
#include "platform/QtImageCodec.h"
#include "platform/TiffCodec.h"
#include "std_core/ImageLimits.h"

namespace {

// No image file the program can load is larger than its largest picture
// uncompressed (16-bit RGBA at the pixel limit) with room for headers.
constexpr uint64_t kMaxFileBytes = uint64_t(kMaxImagePixels) * 8 + (uint64_t(64) << 20);

// Lets the unique_ptr close the file on every return of readWholeFile, including when resize
// throws.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

bool readWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  // The size comes from seeking to the end. A failed ftell gives -1, which the next check refuses
  // along with an empty file.
  if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file.get());
  // The bound is checked before resize, so a huge file is refused without allocating for it.
  if (length <= 0 || uint64_t(length) > kMaxFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0)
    return false;
  bytes->resize(size_t(length));
  // A read shorter than the measured length, as when the file shrank in between, gives false;
  // bytes may already be resized then.
  return std::fread(bytes->data(), 1, bytes->size(), file.get()) == bytes->size();
}

// size is compared first, so a short buffer is never read past its end. The length is passed
// explicitly because some signatures, such as TIFF's, contain a zero byte.
bool startsWith(const uint8_t* bytes, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(bytes, magic, length) == 0;
}

}  // namespace

namespace qb {

ImageFileType imageTypeForExtension(const std::string& extension) {
  if (extension == "png") return ImageFileType::Png;
  if (extension == "jpg" || extension == "jpeg") return ImageFileType::Jpeg;
  if (extension == "tif" || extension == "tiff") return ImageFileType::Tiff;
  if (extension == "gif") return ImageFileType::Gif;
  if (extension == "bmp") return ImageFileType::Bmp;
  if (extension == "webp") return ImageFileType::WebP;
  return ImageFileType::Unknown;
}

bool canReadImageExtension(const std::string& extension) {
  switch (imageTypeForExtension(extension)) {
    // WebP depends on Qt's plug-in being present at run time; the other known types have built-in
    // decoders.
    case ImageFileType::WebP: return qtCanReadFormat("webp");
    case ImageFileType::Unknown: return false;
    default: return true;
  }
}

bool hasImageSignature(ImageFileType type, const uint8_t* b, size_t size) {
  switch (type) {
    case ImageFileType::Png: return startsWith(b, size, "\x89PNG\r\n\x1A\n", 8);
    case ImageFileType::Jpeg: return startsWith(b, size, "\xFF\xD8\xFF", 3);
    case ImageFileType::Tiff:
      // Four accepted starts: two byte-order marks, each followed by one of two version markers.
      return startsWith(b, size, "II*\0", 4) || startsWith(b, size, "MM\0*", 4) ||
             startsWith(b, size, "II+\0", 4) || startsWith(b, size, "MM\0+", 4);
    case ImageFileType::Gif:
      return startsWith(b, size, "GIF87a", 6) || startsWith(b, size, "GIF89a", 6);
    case ImageFileType::Bmp: return startsWith(b, size, "BM", 2);
    case ImageFileType::WebP:
      // Bytes 4 to 7 are not compared; size >= 12 guards the read at offset 8.
      return size >= 12 && startsWith(b, size, "RIFF", 4) && std::memcmp(b + 8, "WEBP", 4) == 0;
    case ImageFileType::Unknown: break;
  }
  return false;
}

ImageFileType imageTypeOfBytes(const uint8_t* bytes, size_t size) {
  // The listed signatures all differ in their first byte, so at most one type matches and the
  // order of the list decides nothing.
  for (const ImageFileType type : {ImageFileType::Png, ImageFileType::Jpeg, ImageFileType::Tiff,
                                   ImageFileType::Gif, ImageFileType::Bmp, ImageFileType::WebP})
    if (hasImageSignature(type, bytes, size)) return type;
  return ImageFileType::Unknown;
}

bool decodeImage(ImageFileType type, const uint8_t* bytes, size_t size, IntImage* image) {
  // A PNG named ".jpg" fails here and never reaches readJpeg.
  if (!hasImageSignature(type, bytes, size)) return false;
  try {
    switch (type) {
      case ImageFileType::Png: return readPng(bytes, size, image);
      case ImageFileType::Jpeg: return readJpeg(bytes, size, image);
      case ImageFileType::Tiff: return readTiff(bytes, size, image);
      case ImageFileType::Bmp: return readBmp(bytes, size, image);
      case ImageFileType::Gif: return readGif(bytes, size, image);
      case ImageFileType::WebP:
        // The header size check runs before Qt sees the file, since Qt allocates whatever the
        // header announces.
        return webpSizeAllowed(bytes, size) && readImageWithQt(bytes, size, "webp", image);
      case ImageFileType::Unknown: break;
    }
  } catch (const std::bad_alloc&) {
    // A picture within the limit that memory cannot hold right now.
  }
  return false;
}

bool readImageWithPlatform(const std::string& path, const std::string& extension,
                           IntImage* image) {
  const ImageFileType type = imageTypeForExtension(extension);
  if (type == ImageFileType::Unknown) return false;
  std::vector<uint8_t> bytes;
  // resize inside readWholeFile can throw for a file just under the bound.
  try {
    if (!readWholeFile(path, &bytes)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return decodeImage(type, bytes.data(), bytes.size(), image);
}

bool writeImageWithPlatform(const std::string& path, const std::string& extension,
                            const IntImage& image, const ImageSaveOptions* options, float quality) {
  // The choice is made by extension alone; Unknown, GIF, BMP and WebP all go to writeImageWithQt,
  // which decides what it can write.
  switch (imageTypeForExtension(extension)) {
    case ImageFileType::Png: return writePng(path, image, options);
    case ImageFileType::Jpeg: return writeJpeg(path, image, options, quality);
    case ImageFileType::Tiff: return writeTiff(path, image, options);
    default: return writeImageWithQt(path, image, options, quality);
  }
}

}  // namespace qb
