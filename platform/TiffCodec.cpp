#include "platform/TiffCodec.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/IccProfileCheck.h"
#include "platform/ImagePlacement.h"
#include "platform/ImageRows.h"
#include "platform/StraightAlpha.h"
#include "std_core/ImageFile.h"
#include "std_core/ImageLimits.h"
#include "std_core/IntImage.h"

namespace {

// The most bytes of pixel data one byte of a strip can give under each
// compression, so that a header announcing more than the file could hold is
// refused before anything is allocated; 0 where no useful bound exists.
//  - none: 1.
//  - PackBits: a two-byte run repeats one byte at most 128 times: 64.
//  - LZW: every code takes at least 9 bits and stands for at most 4096 bytes
//    (the table's longest string): 4096 x 8 / 9 < 3641.
//  - Deflate: a length/distance pair repeats at most 258 bytes and can cost
//    two bits: 1032.
//  - JPEG: a Huffman-coded 8 x 8 block of 64 samples costs at least one bit:
//    512.
//  - The fax codes, LZMA, ZSTD and the rest can describe a uniform picture
//    in next to nothing: only the project's pixel limit applies to them.
uint64_t maxExpansion(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 3641;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return 1032;
    case COMPRESSION_JPEG: return 512;
    default: return 0;
  }
}

struct MemoryFile {
  const uint8_t* bytes;
  uint64_t size;
  uint64_t pos;
};

tmsize_t readMemory(thandle_t handle, void* out, tmsize_t count) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (count < 0) return -1;
  const uint64_t left = file->pos < file->size ? file->size - file->pos : 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(count), left);
  if (n) std::memcpy(out, file->bytes + file->pos, size_t(n));
  file->pos += n;
  return tmsize_t(n);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = file->pos;
  if (whence == SEEK_END) base = file->size;
  if (offset > UINT64_MAX - base) return toff_t(-1);
  file->pos = base + offset;
  return file->pos;
}

int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }

// libtiff reads strips in place from the "mapped" bytes instead of copying.
int mapMemory(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<MemoryFile*>(handle);
  *base = const_cast<uint8_t*>(file->bytes);
  *size = file->size;
  return 1;
}
void unmapMemory(thandle_t, void*, toff_t) {}

// The loaders print nothing: libtiff's messages are dropped.
int dropMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff refuses any single allocation above this (a strip or tile buffer,
// a tag's array).
constexpr tmsize_t kMaxSingleAllocation = tmsize_t(256) << 20;

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

std::unique_ptr<TIFFOpenOptions, OptionsDeleter> quietOptions() {
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return options;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), dropMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropMessage, nullptr);
  return options;
}

// The tags the reader works from.
struct TiffLayout {
  uint32_t width = 0, height = 0;
  uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
  uint16_t alpha = EXTRASAMPLE_UNSPECIFIED;  // kind of the first extra sample, if any
  // 1 grey, 3 RGB, read as stored; 0 for libtiff's RGBA reader. Palettes
  // read by index have 3 and `palette` set.
  int colorSamples = 0;
  bool hasAlpha = false;  // an associated or unassociated alpha sample follows the colour
  bool deep = false;      // 16-bit samples
  bool palette = false;
  uint8_t colors[256][3] = {};  // a palette's colours at 8 bits
  bool tiled = false;
  uint32_t tileWidth = 0, tileLength = 0;
};

// A colour map entry at 8 bits. TIFF stores colour maps at 16 bits
// (0..65535); the nearest 8-bit level of v is v x 255 / 65535 rounded, and
// adding half the divisor (32767) before the integer division rounds it.
// Some writers store 8-bit values in the 16-bit map: a map with no entry
// above 255 is taken as such, as libtiff's own reader does.
inline uint8_t colorMapSample(uint16_t v, bool eightBitMap) {
  return eightBitMap ? uint8_t(v) : uint8_t((uint32_t(v) * 255u + 32767u) / 65535u);
}

bool readColorMap(TIFF* tiff, TiffLayout* t) {
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b)) return false;
  const int entries = 1 << t->bitsPerSample;
  bool eightBitMap = true;
  for (int i = 0; i < entries; ++i)
    if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBitMap = false;
  for (int i = 0; i < entries; ++i) {
    t->colors[i][0] = colorMapSample(r[i], eightBitMap);
    t->colors[i][1] = colorMapSample(g[i], eightBitMap);
    t->colors[i][2] = colorMapSample(b[i], eightBitMap);
  }
  return true;
}

// Tiles are read whole into one buffer of TIFFTileSize bytes: refused, like
// libtiff refuses its own buffers, above kMaxSingleAllocation, and above what
// the file could hold under the compression's largest ratio. A tile row must
// end on a byte for the rows to be put side by side.
bool tilesReadable(TIFF* tiff, uint64_t fileSize, uint64_t ratio, TiffLayout* t) {
  if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &t->tileWidth) ||
      !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &t->tileLength) || !t->tileWidth || !t->tileLength)
    return false;
  const uint64_t pixelBits = uint64_t(t->samplesPerPixel) * t->bitsPerSample;
  const uint64_t tileBytes = uint64_t(TIFFTileSize64(tiff));
  return (t->tileWidth * pixelBits) % 8 == 0 && tileBytes > 0 &&
         tileBytes >= uint64_t(TIFFTileRowSize64(tiff)) * t->tileLength &&
         tileBytes <= uint64_t(kMaxSingleAllocation) && (!ratio || tileBytes <= fileSize * ratio);
}

bool readLayout(TIFF* tiff, uint64_t fileSize, TiffLayout* t) {
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &t->width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &t->height) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &t->photometric))
    return false;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &t->bitsPerSample);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &t->samplesPerPixel);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &t->planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &t->compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &t->orientation);
  if (!imageSizeAllowed(t->width, t->height)) return false;
  const uint64_t ratio = maxExpansion(t->compression);
  const uint64_t pixelBits =
      uint64_t(t->width) * t->height * t->samplesPerPixel * uint64_t(t->bitsPerSample);
  if (ratio && pixelBits / 8 > fileSize * ratio) return false;

  const bool rgb = t->photometric == PHOTOMETRIC_RGB;
  const bool grey =
      t->photometric == PHOTOMETRIC_MINISBLACK || t->photometric == PHOTOMETRIC_MINISWHITE;
  t->colorSamples = rgb ? 3 : grey ? 1 : 0;
  if (t->samplesPerPixel < t->colorSamples) t->colorSamples = 0;
  if (t->colorSamples && t->samplesPerPixel > t->colorSamples) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0)
      t->alpha = kinds[0];
    else if (rgb && t->samplesPerPixel == 4)
      t->alpha = EXTRASAMPLE_ASSOCALPHA;  // as libtiff's own RGBA reader takes it
  }
  t->hasAlpha = t->colorSamples && t->samplesPerPixel > t->colorSamples &&
                (t->alpha == EXTRASAMPLE_ASSOCALPHA || t->alpha == EXTRASAMPLE_UNASSALPHA);
  t->deep = t->bitsPerSample == 16;
  const bool contiguous = t->planar == PLANARCONFIG_CONTIG || t->samplesPerPixel == 1;
  bool own = contiguous && t->colorSamples && (t->bitsPerSample == 8 || t->bitsPerSample == 16);
  const uint16_t b = t->bitsPerSample;
  if (t->photometric == PHOTOMETRIC_PALETTE && t->samplesPerPixel == 1 &&
      (b == 1 || b == 2 || b == 4 || b == 8) && readColorMap(tiff, t)) {
    own = true;
    t->palette = true;
    t->colorSamples = 3;
  }
  t->tiled = TIFFIsTiled(tiff) != 0;
  if (own && t->tiled) own = tilesReadable(tiff, fileSize, ratio, t);
  if (!own) t->colorSamples = 0, t->palette = false, t->hasAlpha = false;
  return true;
}

// One stored row (samplesPerPixel samples a pixel) as grey or RGB with or
// without alpha (OutSamples a pixel): grey inverted for min-is-white, grey
// spread to R, G, B, associated alpha made straight.
template <typename Sample, int OutSamples>
void unpackRow(const Sample* in, const TiffLayout& t, int width, Sample* out) {
  constexpr uint32_t kFull = sizeof(Sample) == 1 ? 255u : 65535u;
  const bool invert = t.photometric == PHOTOMETRIC_MINISWHITE;
  const bool associated = t.alpha == EXTRASAMPLE_ASSOCALPHA;
  const int stride = t.samplesPerPixel;
  for (int x = 0; x < width; ++x, in += stride, out += OutSamples) {
    Sample c[3];
    if (t.colorSamples == 1) {
      c[0] = c[1] = c[2] = Sample(invert ? kFull - in[0] : in[0]);
    } else {
      c[0] = in[0], c[1] = in[1], c[2] = in[2];
    }
    if constexpr (OutSamples == 4) {
      const Sample a = in[t.colorSamples];
      for (int k = 0; k < 3; ++k) out[k] = associated ? qb::straightSample(c[k], a) : c[k];
      out[3] = a;
    } else {
      for (int k = 0; k < 3; ++k) out[k] = c[k];
    }
  }
}

// One stored row of palette indices, packed from the high bit at 1, 2, 4 or
// 8 bits, as 8-bit RGB.
void unpackPaletteRow(const uint8_t* in, const TiffLayout& t, int width, uint8_t* out) {
  const int bits = t.bitsPerSample;
  const int mask = (1 << bits) - 1;
  for (int x = 0; x < width; ++x, out += 3) {
    const int bit = x * bits;
    const int index = (in[bit / 8] >> (8 - bits - bit % 8)) & mask;
    for (int k = 0; k < 3; ++k) out[k] = t.colors[index][k];
  }
}

// The stored rows from the top, one at a time, whether the picture is kept in
// strips or in tiles (a band of tiles read at once, their rows put side by
// side).
class StoredRows {
 public:
  StoredRows(TIFF* tiff, const TiffLayout& t) : tiff_(tiff), t_(t) {
    rowBytes_ = (uint64_t(t.width) * t.samplesPerPixel * t.bitsPerSample + 7) / 8;
    if (!t.tiled) {
      if (uint64_t(TIFFScanlineSize64(tiff)) == rowBytes_) buffer_.resize(size_t(rowBytes_));
      return;
    }
    tile_.resize(size_t(TIFFTileSize64(tiff)));
    tileRowBytes_ = uint64_t(TIFFTileRowSize64(tiff));
  }

  bool ready() const { return !buffer_.empty() || !tile_.empty(); }

  // Row y; rows are asked for in order. Null when the data cannot be read.
  const uint8_t* row(uint32_t y) {
    if (!t_.tiled)
      return TIFFReadScanline(tiff_, buffer_.data(), y, 0) < 0 ? nullptr : buffer_.data();
    if (y % t_.tileLength == 0 && !readBand(y)) return nullptr;
    return buffer_.data() + size_t(y % t_.tileLength) * rowBytes_;
  }

 private:
  bool readBand(uint32_t top) {
    const uint32_t rows = std::min(t_.tileLength, t_.height - top);
    buffer_.resize(size_t(rows * rowBytes_));
    const uint64_t pixelBits = uint64_t(t_.samplesPerPixel) * t_.bitsPerSample;
    for (uint32_t left = 0; left < t_.width; left += t_.tileWidth) {
      if (TIFFReadTile(tiff_, tile_.data(), left, top, 0, 0) < 0) return false;
      const uint32_t columns = std::min(t_.tileWidth, t_.width - left);
      const size_t bytes = size_t((columns * pixelBits + 7) / 8);
      const size_t offset = size_t(left * pixelBits / 8);
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(buffer_.data() + r * rowBytes_ + offset, tile_.data() + r * tileRowBytes_,
                    bytes);
    }
    return true;
  }

  TIFF* tiff_;
  const TiffLayout& t_;
  uint64_t rowBytes_ = 0, tileRowBytes_ = 0;
  std::vector<uint8_t> buffer_;  // one scanline, or the band of tile rows
  std::vector<uint8_t> tile_;
};

// Hands each stored row, from the top, to use(y, row) unpacked as OutSamples
// samples a pixel; stops when use answers false.
template <typename Sample, int OutSamples, typename Use>
bool forEachRow(TIFF* tiff, const TiffLayout& t, Use&& use) {
  StoredRows stored(tiff, t);
  if (!stored.ready()) return false;
  std::vector<Sample> unpacked(size_t(t.width) * OutSamples);
  for (uint32_t y = 0; y < t.height; ++y) {
    const uint8_t* in = stored.row(y);
    if (!in) return false;
    if constexpr (sizeof(Sample) == 1 && OutSamples == 3) {
      if (t.palette) {
        unpackPaletteRow(in, t, int(t.width), unpacked.data());
        if (!use(y, unpacked.data())) return false;
        continue;
      }
    }
    unpackRow<Sample, OutSamples>(reinterpret_cast<const Sample*>(in), t, int(t.width),
                                  unpacked.data());
    if (!use(y, unpacked.data())) return false;
  }
  return true;
}

template <typename Sample, int OutSamples>
bool readRowsInto(TIFF* tiff, const TiffLayout& t, const qb::Placement& place, Sample* out) {
  return forEachRow<Sample, OutSamples>(tiff, t, [&](uint32_t y, const Sample* row) {
    qb::placeRow<Sample, OutSamples>(row, int(t.width), int(y), place, out);
    return true;
  });
}

// Grey, RGB and palettes in strips or tiles, read as stored.
bool readPlain(TIFF* tiff, const TiffLayout& t, IntImage& out) {
  const qb::Placement place = qb::placementFor(t.orientation, int(t.width), int(t.height));
  out.recreate(place.width, place.height,
               t.hasAlpha ? IntImage::INT_IMG_RGBA : IntImage::INT_IMG_RGB,
               t.deep ? IntImage::INT_IMG_16 : IntImage::INT_IMG_8);
  if (t.deep)
    return t.hasAlpha ? readRowsInto<uint16_t, 4>(tiff, t, place, out.data16())
                      : readRowsInto<uint16_t, 3>(tiff, t, place, out.data16());
  return t.hasAlpha ? readRowsInto<uint8_t, 4>(tiff, t, place, out.data)
                    : readRowsInto<uint8_t, 3>(tiff, t, place, out.data);
}

// Everything else through libtiff's RGBA reader, which hands 8-bit
// premultiplied RGBA words in stored order (asked for the file's own
// orientation, it flips nothing).
bool readThroughRgba(TIFF* tiff, const TiffLayout& t, IntImage& out) {
  char message[1024];
  if (!TIFFRGBAImageOK(tiff, message)) return false;
  TIFFRGBAImage reader;
  if (!TIFFRGBAImageBegin(&reader, tiff, 1, message)) return false;
  reader.req_orientation = reader.orientation;
  const bool alpha = reader.alpha != 0;
  std::vector<uint32_t> raster(size_t(t.width) * t.height);
  const bool ok = TIFFRGBAImageGet(&reader, raster.data(), t.width, t.height) != 0;
  TIFFRGBAImageEnd(&reader);
  if (!ok) return false;

  const qb::Placement place = qb::placementFor(t.orientation, int(t.width), int(t.height));
  out.recreate(place.width, place.height, alpha ? IntImage::INT_IMG_RGBA : IntImage::INT_IMG_RGB,
               IntImage::INT_IMG_8);
  std::vector<uint8_t> row(size_t(t.width) * 4);
  for (uint32_t y = 0; y < t.height; ++y) {
    const uint32_t* in = raster.data() + size_t(y) * t.width;
    uint8_t* p = row.data();
    for (uint32_t x = 0; x < t.width; ++x) {
      const uint32_t v = in[x];
      const uint8_t a = uint8_t(TIFFGetA(v));
      const uint8_t rgb[3] = {uint8_t(TIFFGetR(v)), uint8_t(TIFFGetG(v)), uint8_t(TIFFGetB(v))};
      for (int k = 0; k < 3; ++k) *p++ = alpha ? qb::straightSample(rgb[k], a) : rgb[k];
      if (alpha) *p++ = a;
    }
    if (alpha)
      qb::placeRow<uint8_t, 4>(row.data(), int(t.width), int(y), place, out.data);
    else
      qb::placeRow<uint8_t, 3>(row.data(), int(t.width), int(y), place, out.data);
  }
  return true;
}

TiffHandle openInMemory(MemoryFile* file, TIFFOpenOptions* options) {
  return TiffHandle(TIFFClientOpenExt("image", "r", file, readMemory, writeNothing, seekMemory,
                                      closeMemory, sizeOfMemory, mapMemory, unmapMemory, options));
}

// The file's first picture whole, through our own reader where it knows the
// layout and libtiff's RGBA reader otherwise.
bool readWhole(TIFF* tiff, const TiffLayout& t, IntImage& out) {
  return t.colorSamples ? readPlain(tiff, t, out) : readThroughRgba(tiff, t, out);
}

}  // namespace

namespace qb {

bool readTiff(const uint8_t* bytes, size_t size, IntImage* image) {
  auto options = quietOptions();
  if (!options) return false;
  MemoryFile file{bytes, size, 0};
  TiffHandle tiff = openInMemory(&file, options.get());
  if (!tiff) return false;
  TiffLayout layout;
  if (!readLayout(tiff.get(), size, &layout)) return false;
  IntImage decoded;
  if (!readWhole(tiff.get(), layout, decoded)) return false;
  *image = std::move(decoded);
  return true;
}

bool writeTiff(const std::string& path, const IntImage& image, const ImageSaveOptions* options) {
  if (!image.data) return false;
  const RowLayout layout = losslessLayout(image, options);
  auto openOptions = quietOptions();
  if (!openOptions) return false;
  bool ok;
  {
    TiffHandle tiff(TIFFOpenExt(path.c_str(), "w", openOptions.get()));
    if (!tiff) return false;
    TIFF* t = tiff.get();
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(image.width)) &&
         TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(image.height)) &&
         TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(layout.deep ? 16 : 8)) &&
         TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(layout.channels)) &&
         TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                      layout.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB) &&
         TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
         TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
         TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
         TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
         TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0) && TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0) &&
         TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (ok && layout.channels == 4) ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    if (ok && options) {
      const IccProfileKind wanted = layout.channels == 1 ? IccProfileKind::Grey : IccProfileKind::Rgb;
      if (iccProfileKind(options->iccProfile) == wanted)
        ok = TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(options->iccProfile.size()),
                          options->iccProfile.data());
      const auto description = options->properties.find("Description");
      if (ok && description != options->properties.end())
        ok = TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description->second.c_str());
    }
    // libtiff may change a row while writing it: always hand it a copy.
    const size_t sampleBytes = layout.deep ? 2 : 1;
    std::vector<uint8_t> row(size_t(image.width) * size_t(layout.channels) * sampleBytes);
    const bool direct = rowsMatch(image, layout);
    for (int y = 0; ok && y < image.height; ++y) {
      if (direct)
        std::memcpy(row.data(), image.data + image.sampleOffset(0, y) * sampleBytes, row.size());
      else
        packRow(image, y, layout, row.data());
      ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) >= 0;
    }
    ok = ok && TIFFFlush(t);
  }
  if (!ok) std::remove(path.c_str());
  return ok;
}

bool readTiffRows(const uint8_t* bytes, size_t size, const DecodedRowSink& sink,
                  int64_t maxWholePixels) {
  auto options = quietOptions();
  if (!options) return false;
  MemoryFile file{bytes, size, 0};
  TiffHandle tiff = openInMemory(&file, options.get());
  if (!tiff) return false;
  TiffLayout t;
  if (!readLayout(tiff.get(), size, &t)) return false;
  if (!t.colorSamples || t.tiled || t.orientation != ORIENTATION_TOPLEFT) {
    // Tiles, the layouts of libtiff's RGBA reader and turned pictures are
    // only whole once read whole.
    if (int64_t(t.width) * t.height > maxWholePixels) return false;
    IntImage image;
    return readWhole(tiff.get(), t, image) && deliverImageRows(image, sink);
  }
  DecodedRow delivered;
  delivered.width = int(t.width);
  delivered.height = int(t.height);
  delivered.channels = t.hasAlpha ? 4 : 3;
  delivered.deep = t.deep;
  const auto deliver = [&](uint32_t y, const void* row) {
    delivered.y = int(y);
    delivered.samples = row;
    return sink(delivered);
  };
  if (t.deep)
    return t.hasAlpha ? forEachRow<uint16_t, 4>(tiff.get(), t, deliver)
                      : forEachRow<uint16_t, 3>(tiff.get(), t, deliver);
  return t.hasAlpha ? forEachRow<uint8_t, 4>(tiff.get(), t, deliver)
                    : forEachRow<uint8_t, 3>(tiff.get(), t, deliver);
}

}  // namespace qb
