#include "platform/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/IccProfileCheck.h"
#include "platform/ImageRows.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Largest deflate expansion: one length/distance pair repeats at most 258
// bytes, and with dynamic Huffman codes the pair can cost as little as two
// bits (a one-bit length code and a one-bit distance code). A byte of
// compressed data therefore yields at most 4 x 258 = 1032 bytes.
constexpr uint64_t kDeflateMaxRatio = 1032;

// libpng refuses chunks (ICC profiles, text) whose data would take more
// memory than this, and keeps at most this many ancillary chunks.
constexpr png_alloc_size_t kChunkMallocMax = 16u << 20;
constexpr png_uint_32 kChunkCacheMax = 256;

uint32_t getUint32BE(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// What the walk over the chunks learns before libpng runs.
struct PngOutline {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  uint64_t idatBytes = 0;
};

// Bits per pixel as stored, for the colour types and depths PNG allows.
int storedBitsPerPixel(int colorType, int bitDepth) {
  switch (colorType) {
    case 0: case 3: return bitDepth;      // grey, palette
    case 2: return 3 * bitDepth;          // RGB
    case 4: return 2 * bitDepth;          // grey + alpha
    case 6: return 4 * bitDepth;          // RGBA
    default: return 0;
  }
}

// Walks the chunks without checking their CRCs: every chunk must lie inside
// the file and the file must reach its IEND chunk; the header's size must be
// within the project's limit, and the uncompressed pixel data (at least
// height x width x bits per pixel / 8 bytes, interlaced or not) must be
// reachable from the IDAT bytes under deflate's largest ratio.
bool outlinePng(const uint8_t* bytes, size_t size, PngOutline* outline) {
  if (size < 8 + 25 || std::memcmp(bytes, kSignature, 8) != 0) return false;
  if (std::memcmp(bytes + 12, "IHDR", 4) != 0 || getUint32BE(bytes + 8) != 13) return false;
  outline->width = getUint32BE(bytes + 16);
  outline->height = getUint32BE(bytes + 20);
  outline->bitDepth = bytes[24];
  outline->colorType = bytes[25];
  if (!imageSizeAllowed(outline->width, outline->height)) return false;
  const int bits = storedBitsPerPixel(outline->colorType, outline->bitDepth);
  if (bits == 0) return false;

  bool ended = false;
  for (size_t pos = 8; pos < size && !ended;) {
    if (size - pos < 12) return false;
    const uint64_t length = getUint32BE(bytes + pos);
    if (length > 0x7FFFFFFFu || length > size - pos - 12) return false;
    if (std::memcmp(bytes + pos + 4, "IDAT", 4) == 0) outline->idatBytes += length;
    ended = std::memcmp(bytes + pos + 4, "IEND", 4) == 0;
    pos += 12 + size_t(length);
  }
  if (!ended) return false;
  const uint64_t pixelBytes = uint64_t(outline->width) * outline->height * uint64_t(bits) / 8;
  return pixelBytes <= outline->idatBytes * kDeflateMaxRatio;
}

struct MemoryReader {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->size - reader->pos) png_error(png, "file ends early");
  std::memcpy(out, reader->bytes + reader->pos, count);
  reader->pos += count;
}

// Errors jump back to the setjmp of the caller; warnings are dropped (the
// loaders print nothing).
[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// Ancillary chunks the loader has no use for: libpng skips them unread
// instead of allocating and inflating their data.
constexpr png_byte kIgnoredChunks[] = {
    'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0, 'e', 'X', 'I', 'f', 0, 'g', 'A', 'M', 'A', 0,
    'h', 'I', 'S', 'T', 0, 'i', 'C', 'C', 'P', 0, 'i', 'T', 'X', 't', 0, 'o', 'F', 'F', 's', 0,
    'p', 'C', 'A', 'L', 0, 'p', 'H', 'Y', 's', 0, 's', 'B', 'I', 'T', 0, 's', 'C', 'A', 'L', 0,
    's', 'P', 'L', 'T', 0, 's', 'R', 'G', 'B', 0, 't', 'E', 'X', 't', 0, 't', 'I', 'M', 'E', 0,
    'z', 'T', 'X', 't', 0};

// Sets libpng up for the file and reads its header, asking for RGB or RGBA
// at 8 or 16 bits in native words. Only plain values live in this frame
// across the setjmp.
bool beginPng(png_structp png, png_infop info, bool* alpha, bool* deep, bool* interlaced) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, png_uint_32(kMaxImagePixels), png_uint_32(kMaxImagePixels));
  png_set_chunk_malloc_max(png, kChunkMallocMax);
  png_set_chunk_cache_max(png, kChunkCacheMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                              int(sizeof kIgnoredChunks / 5));
  png_read_info(png, info);

  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  *alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  *deep = bitDepth == 16;
  *interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (*deep) png_set_swap(png);  // PNG is big-endian; the image holds native words
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// Runs libpng over the whole picture into `out`, after beginPng. The image
// and the row list belong to the caller.
bool readWholePng(png_structp png, png_infop info, const PngOutline& outline, bool alpha,
                  bool deep, IntImage& out, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int channels = alpha ? 4 : 3;
  const size_t rowBytes = size_t(outline.width) * size_t(channels) * (deep ? 2 : 1);
  if (png_get_rowbytes(png, info) != rowBytes) return false;
  out.recreate(int(outline.width), int(outline.height),
               alpha ? IntImage::INT_IMG_RGBA : IntImage::INT_IMG_RGB,
               deep ? IntImage::INT_IMG_16 : IntImage::INT_IMG_8);
  rows.resize(outline.height);
  for (uint32_t y = 0; y < outline.height; ++y) rows[y] = out.data + size_t(y) * rowBytes;
  png_read_image(png, rows.data());
  return true;
}

// Reads one row into `row` (which holds the row's bytes); a separate frame,
// so that libpng's jump never crosses the caller's objects.
bool readPngRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// ---------------------------------------------------------------------------
// Writing

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

bool encodePng(png_structp png, png_infop info, FILE* file, const IntImage& image,
               const ImageSaveOptions* options, const qb::RowLayout& layout,
               std::vector<png_text>& texts, std::vector<uint8_t>& row) {
  if (setjmp(png_jmpbuf(png))) return false;
  // A profile libpng finds unfit for the picture (grey picture, RGB profile)
  // is left out with a warning instead of failing the file.
  png_set_benign_errors(png, 1);
  png_init_io(png, file);
  const int colorType = layout.channels == 4   ? PNG_COLOR_TYPE_RGBA
                        : layout.channels == 3 ? PNG_COLOR_TYPE_RGB
                                               : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height),
               layout.deep ? 16 : 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (options && qb::iccProfileKind(options->iccProfile) ==
                     (layout.channels == 1 ? qb::IccProfileKind::Grey : qb::IccProfileKind::Rgb)) {
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                 options->iccProfile.data(), png_uint_32(options->iccProfile.size()));
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
  png_write_info(png, info);
  if (layout.deep) png_set_swap(png);

  const bool direct = qb::rowsMatch(image, layout);
  for (int y = 0; y < image.height; ++y) {
    if (direct) {
      png_write_row(png, image.data + image.sampleOffset(0, y) * (layout.deep ? 2 : 1));
    } else {
      qb::packRow(image, y, layout, row.data());
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

namespace qb {

bool readPng(const uint8_t* bytes, size_t size, IntImage* image) {
  PngOutline outline;
  if (!outlinePng(bytes, size, &outline)) return false;

  ReadStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!s.png) return false;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return false;
  MemoryReader reader{bytes, size, 0};
  png_set_read_fn(s.png, &reader, readFromMemory);

  IntImage decoded;
  std::vector<png_bytep> rows;
  bool alpha = false, deep = false, interlaced = false;
  if (!beginPng(s.png, s.info, &alpha, &deep, &interlaced) ||
      !readWholePng(s.png, s.info, outline, alpha, deep, decoded, rows))
    return false;
  *image = std::move(decoded);
  return true;
}

bool writePng(const std::string& path, const IntImage& image, const ImageSaveOptions* options) {
  if (!image.data) return false;
  const RowLayout layout = losslessLayout(image, options);

  // Text chunks: keywords of 1 to 79 Latin-1 bytes; values of plain ASCII go
  // in tEXt, others as UTF-8 in iTXt.
  std::vector<png_text> texts;
  if (options) {
    for (const auto& [key, value] : options->properties) {
      if (key.empty() || key.size() > 79) continue;
      png_text text{};
      bool ascii = true;
      for (unsigned char c : value) ascii = ascii && c < 0x80;
      text.compression = ascii ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
      text.key = const_cast<char*>(key.c_str());
      text.text = const_cast<char*>(value.c_str());
      text.text_length = ascii ? value.size() : 0;
      text.itxt_length = ascii ? 0 : value.size();
      texts.push_back(text);
    }
  }

  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  WriteStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (s.png) s.info = png_create_info_struct(s.png);
  std::vector<uint8_t> row(size_t(image.width) * size_t(layout.channels) * (layout.deep ? 2 : 1));
  const bool written =
      s.info && encodePng(s.png, s.info, file.get(), image, options, layout, texts, row);
  const bool closed = std::fclose(file.release()) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  return false;
}

bool readPngRows(const uint8_t* bytes, size_t size, const DecodedRowSink& sink,
                 int64_t maxWholePixels) {
  PngOutline outline;
  if (!outlinePng(bytes, size, &outline)) return false;
  ReadStructs structs;
  structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (!structs.png) return false;
  structs.info = png_create_info_struct(structs.png);
  if (!structs.info) return false;
  MemoryReader reader{bytes, size, 0};
  png_set_read_fn(structs.png, &reader, readFromMemory);
  bool alpha = false, deep = false, interlaced = false;
  if (!beginPng(structs.png, structs.info, &alpha, &deep, &interlaced)) return false;
  if (interlaced) {
    // The passes of an interlaced picture fill every row again and again:
    // only the whole picture gives a row.
    if (int64_t(outline.width) * outline.height > maxWholePixels) return false;
    IntImage image;
    std::vector<png_bytep> rows;
    if (!readWholePng(structs.png, structs.info, outline, alpha, deep, image, rows)) return false;
    return deliverImageRows(image, sink);
  }
  const int channels = alpha ? 4 : 3;
  const size_t rowBytes = size_t(outline.width) * size_t(channels) * (deep ? 2 : 1);
  if (png_get_rowbytes(structs.png, structs.info) != rowBytes) return false;
  std::vector<uint16_t> row((rowBytes + 1) / 2);  // word-aligned for 16-bit samples
  DecodedRow delivered;
  delivered.width = int(outline.width);
  delivered.height = int(outline.height);
  delivered.channels = channels;
  delivered.deep = deep;
  delivered.samples = row.data();
  for (uint32_t y = 0; y < outline.height; ++y) {
    if (!readPngRow(structs.png, reinterpret_cast<png_bytep>(row.data()))) return false;
    delivered.y = int(y);
    if (!sink(delivered)) return false;
  }
  return true;
}

}  // namespace qb
